#pragma once
// What the notification area asks of the desktop's tray hosts: which are there, and a watch
// that tells when that may have changed.

#include <functional>
#include <memory>

namespace platform {

// The kind of host the entries are shown on.
enum class TrayKind { None, StatusNotifier, XEmbed };

// A watch on a tray host: it tells what it watches for as long as it lives.
class TrayWatch {
public:
    virtual ~TrayWatch() = default;
};

// The hosts that one look found.
struct TrayHostsFound {
    // A StatusNotifierWatcher with a host registered, on the session bus.
    bool statusNotifier = false;
    // An XEmbed tray manager on the screen.
    bool xembed = false;

    bool operator==(const TrayHostsFound&) const = default;
};

// Where the notification area looks for a host to show its entries in.
struct TrayHosts {
    // Called once with whether the host is there: at once, or later from the event loop.
    using Answer = std::function<void(bool there)>;
    // Asks whether a host is there. Never waits for another process: a host that does not
    // answer in time is not there.
    using Probe = std::function<void(Answer)>;
    // Makes a watch that calls `changed` once when the host of its kind may have come or
    // gone; `there`: whether the last look found it. nullptr when it cannot be watched now.
    using Watch =
        std::function<std::unique_ptr<TrayWatch>(bool there, std::function<void()> changed)>;

    Probe statusNotifier;
    Probe xembed;
    // Optional, for each kind: while the entries are on a watched host, nobody looks for
    // hosts. XEmbed, only while a tray is there: the tray goes or another takes its place.
    Watch watchXembed;
    // StatusNotifierItem: the watcher's bus name changes its owner, a watcher says a host
    // came or went, or the bus connection is lost. Also watched while the entries are on an
    // XEmbed tray, for a host to come: it is preferred.
    Watch watchStatusNotifier;
};

// The kind to show the entries on next: a StatusNotifierItem host whenever one is there (an
// XEmbed tray may be only a proxy that photographs the icon, as KDE's xembedsniproxy); else
// an XEmbed tray; else the current kind, whose host may come back.
TrayKind chooseTray(TrayKind current, TrayHostsFound found);

} // namespace platform
