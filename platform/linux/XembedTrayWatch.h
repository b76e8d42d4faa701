#pragma once
// The XEmbed tray of the screen Qt draws on: whether one is there, and a watch that tells when
// it goes or another takes its place.

#include "TrayHosts.h"

#include <QtGlobal>

#include <functional>
#include <memory>

namespace platform {

// Whether a client owns the XEmbed tray selection of the screen Qt draws on: the moment a
// tray manager is there, Qt's own XEmbed code can dock the icon. One round trip to the X
// server.
bool xembedTrayPresent();

// The tray's window as Qt's X11 plugin knows it; 0 while there is none. Asked of the plugin
// as Qt's own tray icon asks it: the plugin looks for a tray while it knows none, then keeps
// that window (until it is destroyed) and docks the icon's windows to it.
quintptr pluginTrayWindow();

// A watch on the tray there now (TrayHosts::watchXembed); nullptr when there is none, or no
// X connection.
std::unique_ptr<TrayWatch> watchXembedTray(std::function<void()> changed);

} // namespace platform
