#pragma once
// The byte order of the statistics values: a 32-bit value as four bytes, lowest first, as
// the dynamic registry serves it and the tick reads it.

#include "platform/base/Types.h"

#include <array>
#include <cstdint>

namespace platform {

inline std::array<BYTE, 4> encodeLittleEndian(std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    return {static_cast<BYTE>(u), static_cast<BYTE>(u >> 8), static_cast<BYTE>(u >> 16),
            static_cast<BYTE>(u >> 24)};
}

// Reads four bytes from `bytes`.
inline std::int32_t decodeLittleEndian(const BYTE* bytes)
{
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

} // namespace platform
