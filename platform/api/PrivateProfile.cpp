/*
 * Puts the C-string INI calls over the installed backend, dealing with null arguments and the
 * caller's buffer here.
 */
#include "PrivateProfile.h"

#include <algorithm>
#include <cstring>

namespace platform {

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                               char* returned, DWORD size, const char* fileName)
{
    if (!returned || size == 0)
        return 0;
    std::optional<std::string> value;
    // A null name skips the lookup and gives the default text.
    if (section && key && fileName)
        value = Backend<IPrivateProfile>::get().readString(section, key, fileName);
    const std::string text = value ? *value : std::string(defaultText ? defaultText : "");
    // One byte is kept for the NUL: with size 4, "hello" becomes "hel" and 3 is returned. Size 0
    // has already returned, so size - 1 cannot wrap.
    const std::size_t count = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(returned, text.data(), count);
    returned[count] = '\0';
    return static_cast<DWORD>(count);
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName)
{
    if (!section || !key || !value || !fileName)
        return FALSE_;
    return Backend<IPrivateProfile>::get().writeString(section, key, value, fileName) ? TRUE_
                                                                                      : FALSE_;
}

} // namespace platform
