#pragma once
// The XEmbed tray of the screen Qt draws on: whether one is there, and a watch that tells when
// it goes or another takes its place.

#include "TrayHosts.h"

#include <functional>
#include <memory>

namespace platform {

// Whether a client owns the XEmbed tray selection of the screen Qt draws on: the moment a
// tray manager is there, Qt's own XEmbed code can dock the icon. One round trip to the X
// server.
bool xembedTrayPresent();

// A watch on the tray there now (TrayHosts::watchXembed); nullptr when there is none, or no
// X connection.
std::unique_ptr<TrayWatch> watchXembedTray(std::function<void()> changed);

} // namespace platform
