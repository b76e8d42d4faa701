#pragma once
// TWinRegistry: reads binary values of the performance statistics below one key.

#include "platform/api/Registry.h"

#include <cstdint>
#include <string>

class TWinRegistry final : public platform::TRegistry {
public:
    // Opens KeyName below Root, creating it when missing. A failure is not reported: the
    // object then has no key open and every read finds nothing.
    TWinRegistry(platform::HKEY Root, const std::string& KeyName);

    // Reads the REG_BINARY value ValueName of SubKey into Buffer. Returns the number of bytes
    // placed there, or 0 when the sub key or the value is missing (Buffer untouched). Raises
    // ERegistryException for a value of another type or longer than BufSize.
    std::int32_t ReadSubKeyBinary(const std::string& SubKey, const std::string& ValueName,
                                  void* Buffer, std::int32_t BufSize);

    const std::string& KeyName() const { return m_keyName; }

private:
    std::string m_keyName;
};
