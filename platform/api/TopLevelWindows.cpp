/*
 * Forwards operations on top-level windows to the ITopLevelWindows backend and answers some calls
 * itself: a search with a class name or without a title finds nothing, and a command other than
 * SW_RESTORE fails.
 */
#include "TopLevelWindows.h"

#include "platform/base/SysUtils.h"

namespace platform {

bool sameTitle(const std::string& a, const std::string& b) { return SameTextAscii(a, b); }

HTOPWND FindWindowA(const char* className, const char* windowName)
{
    if (className || !windowName)
        return NO_TOPWND;
    return Backend<ITopLevelWindows>::get().findWindow(windowName);
}

BOOL SetWindowTextA(HTOPWND window, const char* text)
{
    // A std::string must not be built from a null pointer, so null text becomes an empty title.
    return Backend<ITopLevelWindows>::get().setWindowText(window, text ? text : "");
}

BOOL IsIconic(HTOPWND window) { return Backend<ITopLevelWindows>::get().isIconic(window); }

BOOL ShowWindow(HTOPWND window, int command)
{
    if (command != SW_RESTORE)
        return FALSE_;
    return Backend<ITopLevelWindows>::get().restore(window);
}

BOOL BringWindowToTop(HTOPWND window)
{
    return Backend<ITopLevelWindows>::get().bringToTop(window);
}

} // namespace platform
