#pragma once
// Top-level windows of any program on the display (FindWindowA, SetWindowTextA, IsIconic,
// ShowWindow, BringWindowToTop), for finding an earlier instance of the program. On X11
// these are the X windows of every client, hidden ones included; elsewhere none are found.

#include "platform/base/Backend.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <string>

namespace platform {

// A window of any process, by the display's own id; a type of its own so it never mixes
// with the handles of the program's own widgets (HWND).
enum class HTOPWND : std::uint32_t {};
constexpr HTOPWND NO_TOPWND = HTOPWND {0};

class ITopLevelWindows {
public:
    virtual ~ITopLevelWindows() = default;
    // The first window whose whole title equals title without regard to letter case.
    virtual HTOPWND findWindow(const std::string& title) = 0;
    // Each change has reached the display when the call returns.
    virtual BOOL setWindowText(HTOPWND window, const std::string& text) = 0;
    virtual BOOL isIconic(HTOPWND window) = 0;
    virtual BOOL restore(HTOPWND window) = 0;
    virtual BOOL bringToTop(HTOPWND window) = 0;
};

// Only a search by title: the class name must be null.
HTOPWND FindWindowA(const char* className, const char* windowName);
BOOL SetWindowTextA(HTOPWND window, const char* text);
BOOL IsIconic(HTOPWND window);
// Only SW_RESTORE means something for another program's window.
BOOL ShowWindow(HTOPWND window, int command);
BOOL BringWindowToTop(HTOPWND window);

// Letter case folded the way the search compares titles (ASCII letters only).
bool sameTitle(const std::string& a, const std::string& b);

} // namespace platform
