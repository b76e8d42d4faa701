#pragma once
// The shell's notification area (Shell_NotifyIconA): one entry per (window, id), with an
// image, a tooltip and mouse callbacks sent to the entry's window as its callback message.

#include "Backend.h"
#include "Types.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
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

// Where Qt's notification area looks for a host to show its entries in.
struct TrayHosts {
    // A StatusNotifierWatcher with a host registered, on the session bus.
    std::function<bool()> statusNotifier;
    // An XEmbed tray manager on the screen.
    std::function<bool()> xembed;
};

// The kind of host the entries are shown on.
enum class TrayKind { None, StatusNotifier, XEmbed };

// The kind to show the entries on next: the current one while its host is there; else
// whichever host is there, a StatusNotifierItem host first; else the current one, whose
// host may come back. The current kind's probe is asked first, the other only when needed.
TrayKind chooseTray(TrayKind current, const TrayHosts& hosts);

struct TrayWaitTimes {
    // How often to look for a host: while there is none, and for one of the other kind
    // while the current one is gone.
    std::chrono::milliseconds poll {250};
    // No host this long after the first entry was added: the user is told, once.
    std::chrono::milliseconds notice {10000};
};

// The notification area of the desktop: entries shown as our own StatusNotifierItem while
// a StatusNotifierItem host is there, and through Qt's tray icon on an XEmbed tray (made
// only while no StatusNotifierItem host is registered, so that Qt stays on XEmbed for good).
// Follows the hosts as they come and go, of either kind. hosts empty: Qt's tray icon at
// once and no host waited for, as on a platform without a screen of its own.
std::unique_ptr<INotifyArea> MakeQtNotifyArea(std::optional<TrayHosts> hosts,
                                              TrayWaitTimes times = {});
// The desktop's notification area, with the hosts of the platform found at the first entry.
std::unique_ptr<INotifyArea> MakeQtNotifyArea();

// What the user is told, in a box and on stderr, when no host has appeared in time.
std::string NoNotificationAreaText();

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA* data);
// Names the menu behind the entry (window, id) for hosts that draw it themselves.
void SetNotifyIconMenu(HWND window, UINT id, TPopupMenu* menu);

} // namespace platform
