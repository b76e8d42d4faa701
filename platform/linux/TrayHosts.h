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
    // Makes a watch that calls `changed` once when the host there now may have gone;
    // nullptr when there is none to watch.
    using Watch = std::function<std::unique_ptr<TrayWatch>(std::function<void()> changed)>;

    Probe statusNotifier;
    Probe xembed;
    // Optional, for each kind: while the entries are on a watched host, nobody looks for
    // hosts. XEmbed: the tray goes or another takes its place.
    Watch watchXembed;
    // StatusNotifierItem: the watcher's bus name loses or changes its owner, the watcher
    // says a host went, or the bus connection is lost.
    Watch watchStatusNotifier;
};

// The kind to show the entries on next: the current one while its host is there; else
// whichever host is there, a StatusNotifierItem host first; else the current one, whose
// host may come back.
TrayKind chooseTray(TrayKind current, TrayHostsFound found);

} // namespace platform
