#pragma once
// Private-profile stand-in: GetPrivateProfileStringA and WritePrivateProfileStringA over INI
// text files, through a backend. The file backend is FileProfile (FileProfile.h); the INI
// text codec the backends share is in ProfileText.h.

#include "ProfileText.h"
#include "platform/base/Backend.h"
#include "platform/base/Types.h"

#include <optional>
#include <string>

namespace platform {

// The two profile calls. Section and key names match without regard to (ASCII) case.
class IPrivateProfile {
public:
    virtual ~IPrivateProfile() = default;
    // The value of key in section, or nothing when the file, the section or the key is absent.
    virtual std::optional<std::string>
    readString(const std::string& section, const std::string& key, const std::string& fileName) = 0;
    // Sets key in section to value, keeping every other line of the file. False on failure,
    // with the file as it was before.
    virtual bool writeString(const std::string& section, const std::string& key,
                             const std::string& value, const std::string& fileName) = 0;
};

// Copies the value, or defaultText when there is none, into returned: at most size - 1
// characters and a terminating NUL. Returns the number of characters copied.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                               char* returned, DWORD size, const char* fileName);
// Nonzero on success, 0 on failure.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName);

} // namespace platform
