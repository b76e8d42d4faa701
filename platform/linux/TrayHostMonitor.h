#pragma once
// Which tray hosts are there. Every probe is asked without waiting for another process;
// the host the entries are on is watched where it tells when it goes, and the hosts are
// looked for at intervals only where nothing tells. It reports what it found and decides
// nothing: the notification area chooses.

#include "TrayHosts.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class TrayHostMonitor final {
public:
    using Found = std::function<void(TrayHostsFound)>;

    // poll: the interval of looking while nothing tells; unheardArrival: while the XEmbed
    // tray the entries are on tells when it goes but nothing would tell of a
    // StatusNotifierItem host's coming.
    TrayHostMonitor(TrayHosts hosts, std::chrono::milliseconds poll,
                    std::chrono::milliseconds unheardArrival, Found found);
    ~TrayHostMonitor();

    // Asks every probe; `found` is called once all have answered (at once when they all
    // answer at once). A look asked for while one is under way follows it.
    void look();
    // The entries are on a host of `kind` now, and `found` is the last look: that host is
    // watched when it can be, and on an XEmbed tray also the StatusNotifierItem host's
    // coming, with no looking meanwhile; else the hosts are looked for at intervals.
    void settle(TrayKind kind, TrayHostsFound found);
    // No entries left: no looking, no watch.
    void stop();

private:
    void ask(const TrayHosts::Probe& probe, bool TrayHostsFound::*field);
    void answered();
    void changed();

    TrayHosts m_hosts;
    Found m_found;
    QTimer m_poll;
    std::chrono::milliseconds m_pollInterval;
    std::chrono::milliseconds m_unheardArrival;
    std::unique_ptr<TrayWatch> m_watch;
    TrayKind m_watchedKind = TrayKind::None;
    // For a StatusNotifierItem host to come while the entries are on an XEmbed tray.
    std::unique_ptr<TrayWatch> m_arrival;
    // The look under way: answers still due, what came, and whether another look follows.
    int m_due = 0;
    TrayHostsFound m_answers;
    bool m_again = false;
    // Answers of a look that was dropped, or of a monitor that is gone, are not taken.
    std::shared_ptr<int> m_look = std::make_shared<int>(0);
};

} // namespace platform
