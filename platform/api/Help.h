#pragma once
// WinHelpA: the program's help file shown in our own help viewer window.

#include "platform/base/Backend.h"
#include "platform/base/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

constexpr UINT HELP_CONTEXT = 1;

class IHelp {
public:
    virtual ~IHelp() = default;
    virtual BOOL winHelp(HWND owner, const std::string& helpFile, UINT command, DWORD data) = 0;
};

class HelpViewer;

// The program's own help viewer window. The window lives no longer than this object: whoever
// installs it keeps it inside the application object's lifetime (no widget may outlive that).
class ViewerHelp final : public IHelp {
public:
    ViewerHelp();
    ~ViewerHelp() override;
    ViewerHelp(const ViewerHelp&) = delete;
    ViewerHelp& operator=(const ViewerHelp&) = delete;

    BOOL winHelp(HWND owner, const std::string& helpFile, UINT command, DWORD data) override;

private:
    std::unique_ptr<HelpViewer> m_viewer;
};

BOOL WinHelpA(HWND owner, const char* helpFile, UINT command, DWORD data);

// Where a bare help file name is looked for: beside the program, then the installed data
// directory. Returns the first existing path, or empty.
std::string findHelpFile(const std::string& helpFile, const std::vector<std::string>& directories);
std::vector<std::string> helpDirectories();

} // namespace platform
