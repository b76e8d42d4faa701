#pragma once
// The shell's notification area (Shell_NotifyIconA): one entry per (window, id), with an
// image, a tooltip and mouse callbacks sent to the entry's window as its callback message.

#include "platform/base/Backend.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <string>

namespace platform {

class TPopupMenu;

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;

constexpr UINT NIF_MESSAGE = 1;
constexpr UINT NIF_ICON = 2;
constexpr UINT NIF_TIP = 4;

// The record in its first, 88-byte form with 8-bit text. Handles are stored in 32 bits; the
// stand-in hands out small numbers, so they fit.
struct NOTIFYICONDATA {
    DWORD cbSize = 0;
    DWORD hWnd = 0;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    DWORD hIcon = 0;
    char szTip[64] = {};
};

static_assert(sizeof(NOTIFYICONDATA) == 88);
static_assert(offsetof(NOTIFYICONDATA, cbSize) == 0);
static_assert(offsetof(NOTIFYICONDATA, hWnd) == 4);
static_assert(offsetof(NOTIFYICONDATA, uID) == 8);
static_assert(offsetof(NOTIFYICONDATA, uFlags) == 12);
static_assert(offsetof(NOTIFYICONDATA, uCallbackMessage) == 16);
static_assert(offsetof(NOTIFYICONDATA, hIcon) == 20);
static_assert(offsetof(NOTIFYICONDATA, szTip) == 24);

// The notification area. Mouse activity over an entry comes back to the entry's window as
// its callback message, wParam the entry id and lParam the mouse message (WM_LBUTTONUP,
// WM_LBUTTONDBLCLK, WM_RBUTTONUP).
class INotifyArea {
public:
    virtual ~INotifyArea() = default;
    // NIM_ADD, NIM_MODIFY or NIM_DELETE; nonzero on success.
    virtual BOOL notifyIcon(DWORD message, const NOTIFYICONDATA& data) = 0;
    // The menu behind an entry, for hosts that draw an entry's menu themselves and never
    // pass the right-click on. nullptr: none. May be given before or after the entry is added.
    virtual void setEntryMenu(HWND window, UINT id, TPopupMenu* menu) = 0;
};

// What the user is told, in a box and on stderr, when no host has appeared in time.
std::string NoNotificationAreaText();

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA* data);
// Names the menu behind the entry (window, id) for hosts that draw it themselves.
void SetNotifyIconMenu(HWND window, UINT id, TPopupMenu* menu);

} // namespace platform
