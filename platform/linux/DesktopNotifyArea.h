#pragma once
// The desktop's notification area: our own StatusNotifierItem on the session bus, or Qt's
// tray icon on an XEmbed tray, following the hosts as they come and go.

#include "TrayHosts.h"
#include "platform/api/NotifyArea.h"

#include <chrono>
#include <memory>
#include <optional>

namespace platform {

struct TrayWaitTimes {
    // How often to look for a host: while there is none, and for one of the other kind
    // while the current one is gone.
    std::chrono::milliseconds poll {250};
    // No host this long after the first entry was added: the user is told, once.
    std::chrono::milliseconds notice {10000};
    // How often to look for a StatusNotifierItem host while on an XEmbed tray that tells
    // when it goes, where no bus tells of the host's coming (no session bus): that host can
    // come only with a bus, and looking costs a few wake-ups each time.
    std::chrono::milliseconds unheardArrival {5000};
};

// The notification area of the desktop: entries shown as our own StatusNotifierItem while
// a StatusNotifierItem host is there, and as our own icon window on an XEmbed tray while
// none is. Follows the hosts as they come and go, of either kind. hosts empty: the XEmbed
// icon at once and no host waited for, as on a platform without a screen of its own.
std::unique_ptr<INotifyArea> MakeDesktopNotifyArea(std::optional<TrayHosts> hosts,
                                                   TrayWaitTimes times = {});
// The desktop's notification area, with the hosts of the platform found at the first entry.
std::unique_ptr<INotifyArea> MakeDesktopNotifyArea();

} // namespace platform
