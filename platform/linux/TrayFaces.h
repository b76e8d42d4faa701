#pragma once
// One tray entry as a host of one kind shows it: our own StatusNotifierItem, or Qt's tray
// icon on an XEmbed tray. The notification area keeps what the program gave and hands each
// face only what changed; a face shows it the way its protocol does.

#include "platform/base/Types.h"

#include <functional>
#include <memory>
#include <string>

class QMenu;

namespace platform {

class TrayFace {
public:
    // Removes the entry from its host.
    virtual ~TrayFace() = default;

    // Puts the entry on its host, with what was set so far.
    virtual void show() = 0;
    // The entry's picture; 0 or a handle without a picture: a blank one.
    virtual void setPicture(HICON icon) = 0;
    virtual void setText(const std::string& text) = 0;
    // The menu the host may draw itself; nullptr: none. Hosts that cannot draw one leave the
    // menu to the program, which opens its own at the cursor.
    virtual void setMenu(QMenu* menu) = 0;
};

// What the user did on the entry, as the mouse message the program's window gets
// (WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP).
using TrayClicked = std::function<void(UINT mouse)>;

// Our own StatusNotifierItem, on a session bus connection of its own: the watcher forgets
// the item when it goes, with its connection. `lost`: the connection was lost, from the
// event loop.
std::unique_ptr<TrayFace> makeStatusNotifierFace(TrayClicked clicked, std::function<void()> lost);

// Qt's tray icon. Made only while no StatusNotifierItem host is registered: Qt then settles
// on XEmbed for the rest of the process, and docks again by itself when a tray goes and
// comes back.
std::unique_ptr<TrayFace> makeXembedFace(TrayClicked clicked);

} // namespace platform
