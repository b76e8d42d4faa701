/*
 * Opens or creates a registry key as the object's current key, and reads binary values from a sub
 * key into a caller's buffer. The read makes the sub key current for its duration and puts the
 * former key back on every way out.
 */
#include "WinRegistry.h"

#include "platform/base/Exceptions.h"
#include "platform/base/ScopeExit.h"

#include <cstring>
#include <vector>

using namespace platform;

namespace {

// Drops one backslash only: "\\A" keeps its second.
std::string withoutLeadingBackslash(const std::string& name)
{
    return !name.empty() && name.front() == '\\' ? name.substr(1) : name;
}

} // namespace

TWinRegistry::TWinRegistry(HKEY Root, const std::string& KeyName) : m_keyName(KeyName)
{
    // Comes first, as RootKey() below must already give this root.
    SetRootKey(Root);
    const std::string name = withoutLeadingBackslash(KeyName);
    HKEY key = 0;
    if (RegCreateKeyExA(RootKey(), name.c_str(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &key) ==
            ERROR_SUCCESS &&
        key != 0) {
        SetCurrentKey(key);
        // Reached only on success; a failed open raises nothing and sets no current key here.
        SetCurrentPath(KeyName);
    }
}

// Returns the number of bytes copied, or 0 when the key or value cannot be opened or queried.
// Raises when the value is not binary or does not fit: 20 bytes for a BufSize of 16.
std::int32_t TWinRegistry::ReadSubKeyBinary(const std::string& SubKey, const std::string& ValueName,
                                            void* Buffer, std::int32_t BufSize)
{
    HKEY base = CurrentKey() != 0 ? CurrentKey() : RootKey();
    std::string name = SubKey;
    if (!name.empty() && name.front() == '\\') {
        name.erase(0, 1);
        base = RootKey();
    }
    HKEY subKey = 0;
    if (RegOpenKeyExA(base, name.c_str(), KEY_ALL_ACCESS, &subKey) != ERROR_SUCCESS || subKey == 0)
        return 0;

    const HKEY remembered = CurrentKey();
    SetCurrentKey(subKey);
    // Restores the remembered key, then closes the sub key, also when a read raises.
    const ScopeExit restore([this, remembered, subKey] {
        SetCurrentKey(remembered);
        RegCloseKey(subKey);
    });

    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(subKey, ValueName.c_str(), &type, nullptr, &size) != ERROR_SUCCESS)
        return 0;
    // Asked again, as the value may have changed since.
    if (RegQueryValueExA(subKey, ValueName.c_str(), &type, nullptr, &size) != ERROR_SUCCESS)
        return 0;
    // The sign is tested before the cast, which would turn -1 into 4294967295 and let any size
    // through.
    if (type != REG_BINARY || BufSize < 0 || size > static_cast<DWORD>(BufSize))
        throw ERegistryException("Invalid data type for '" + ValueName + "'");
    // Read into a scratch copy so a failed read leaves the caller's buffer as it was.
    BYTE scratch[256];
    std::vector<BYTE> large;
    BYTE* target = scratch;
    if (size > sizeof scratch) {
        large.resize(size);
        target = large.data();
    }
    // Passes the room in target, so a value that grew since fails and raises instead of
    // overrunning it.
    DWORD got = size;
    if (RegQueryValueExA(subKey, ValueName.c_str(), &type, target, &got) != ERROR_SUCCESS)
        throw ERegistryException("Failed to get data for '" + ValueName + "'");
    std::memcpy(Buffer, target, got);
    return static_cast<std::int32_t>(got);
}
