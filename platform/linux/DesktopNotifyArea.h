#pragma once
// The desktop's notification area: our own StatusNotifierItem on the session bus, or Qt's
// tray icon on an XEmbed tray, following the hosts as they come and go.

#include "platform/api/NotifyArea.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// A watch on a tray host: it tells what it watches for as long as it lives.
class TrayWatch {
public:
    virtual ~TrayWatch() = default;
};

// Where Qt's notification area looks for a host to show its entries in.
struct TrayHosts {
    // Makes a watch that calls `changed` once when the host there now may have gone;
    // nullptr when there is none to watch.
    using Watch = std::function<std::unique_ptr<TrayWatch>(std::function<void()> changed)>;

    // A StatusNotifierWatcher with a host registered, on the session bus.
    std::function<bool()> statusNotifier;
    // An XEmbed tray manager on the screen.
    std::function<bool()> xembed;
    // Optional, for each kind: while the entries are on a watched host, nobody looks for
    // hosts. XEmbed: the tray goes or another takes its place.
    Watch watchXembed;
    // StatusNotifierItem: the watcher's bus name loses or changes its owner, or the watcher
    // says a host went.
    Watch watchStatusNotifier;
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
std::unique_ptr<INotifyArea> MakeDesktopNotifyArea(std::optional<TrayHosts> hosts,
                                                   TrayWaitTimes times = {});
// The desktop's notification area, with the hosts of the platform found at the first entry.
std::unique_ptr<INotifyArea> MakeDesktopNotifyArea();

} // namespace platform
