#pragma once
// ShellExecuteA with the verb "open": hands a link or a document to the user's associated
// program through the desktop. Nothing is ever run through a shell.

#include "platform/base/Backend.h"
#include "platform/base/Types.h"

#include <string>

class QUrl;

namespace platform {

// Results as the callers know them: above 32 is success.
constexpr HINSTANCE SE_ERR_FNF = 2;
constexpr HINSTANCE SE_ERR_NOASSOC = 31;
constexpr HINSTANCE SE_OPENED = 42;

class IShellOpen {
public:
    virtual ~IShellOpen() = default;
    virtual HINSTANCE shellExecute(HWND owner, const std::string& operation,
                                   const std::string& file, const std::string& parameters,
                                   const std::string& directory, int showCommand) = 0;
};

// A null pointer stands for an empty text.
HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file, const char* parameters,
                        const char* directory, int showCommand);

// What "open" hands to the desktop for a target: a text with a scheme ("mailto:...",
// "https://...") as that URL; otherwise the name of an existing file (relative names from
// the working directory) as a file URL. Blanks and control characters around the target
// are dropped. Anything else gives an empty (invalid) URL: no guessing of hosts or schemes.
QUrl urlForTarget(const std::string& target);

} // namespace platform
