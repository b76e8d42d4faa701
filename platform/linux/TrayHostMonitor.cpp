#include "TrayHostMonitor.h"

#include <utility>

namespace platform {

TrayHostMonitor::TrayHostMonitor(TrayHosts hosts, std::chrono::milliseconds poll,
                                 std::chrono::milliseconds unheardArrival, Found found)
    : m_hosts(std::move(hosts)), m_found(std::move(found)), m_pollInterval(poll),
      m_unheardArrival(unheardArrival)
{
    QObject::connect(&m_poll, &QTimer::timeout, [this] { look(); });
}

TrayHostMonitor::~TrayHostMonitor() = default;

void TrayHostMonitor::look()
{
    if (m_due > 0) {
        m_again = true;
        return;
    }
    ++*m_look;
    m_answers = {};
    // One more than the probes, so that answers given at once cannot end the look early.
    m_due = 3;
    ask(m_hosts.statusNotifier, &TrayHostsFound::statusNotifier);
    ask(m_hosts.xembed, &TrayHostsFound::xembed);
    answered();
}

void TrayHostMonitor::ask(const TrayHosts::Probe& probe, bool TrayHostsFound::*field)
{
    if (!probe) {
        answered();
        return;
    }
    probe([this, field, look = *m_look, alive = std::weak_ptr<int>(m_look)](bool there) {
        const auto current = alive.lock();
        if (!current || *current != look || m_due == 0)
            return;
        m_answers.*field = there;
        answered();
    });
}

void TrayHostMonitor::answered()
{
    if (--m_due > 0)
        return;
    const TrayHostsFound found = m_answers;
    const auto alive = std::weak_ptr<int>(m_look);
    m_found(found);
    // The area may have stopped or gone on what it was told.
    if (alive.expired() || !m_again)
        return;
    m_again = false;
    look();
}

void TrayHostMonitor::settle(TrayKind kind, TrayHostsFound found)
{
    if (m_watch && m_watchedKind != kind)
        m_watch.reset();
    const bool there = (kind == TrayKind::StatusNotifier && found.statusNotifier) ||
                       (kind == TrayKind::XEmbed && found.xembed);
    const TrayHosts::Watch* watch = kind == TrayKind::StatusNotifier ? &m_hosts.watchStatusNotifier
                                    : kind == TrayKind::XEmbed       ? &m_hosts.watchXembed
                                                                     : nullptr;
    // A host that the last look did not find is not watched.
    if (!m_watch && there && watch && *watch) {
        m_watch = (*watch)(true, [this] { changed(); });
        m_watchedKind = kind;
    }
    // On an XEmbed tray, a StatusNotifierItem host that comes takes the entries over.
    const bool arrivalWanted = kind == TrayKind::XEmbed && m_hosts.watchStatusNotifier;
    if (!arrivalWanted)
        m_arrival.reset();
    else if (!m_arrival)
        m_arrival = m_hosts.watchStatusNotifier(found.statusNotifier, [this] { changed(); });
    if (m_watch && (m_arrival || !arrivalWanted)) {
        m_poll.stop();
        return;
    }
    // Only the other host's coming is looked for while the tray is watched.
    const std::chrono::milliseconds interval = m_watch ? m_unheardArrival : m_pollInterval;
    if (!m_poll.isActive() || m_poll.intervalAsDuration() != interval)
        m_poll.start(interval);
}

void TrayHostMonitor::stop()
{
    m_poll.stop();
    m_watch.reset();
    m_arrival.reset();
    ++*m_look;
    m_due = 0;
    m_again = false;
}

// Called from inside Qt's event or D-Bus handling: the watch is dropped and the hosts looked
// at from the event loop. Until then, and until the look settles, the hosts are looked for.
void TrayHostMonitor::changed()
{
    m_poll.start(m_pollInterval);
    QTimer::singleShot(0, &m_poll, [this] {
        m_watch.reset();
        m_arrival.reset();
        look();
    });
}

TrayKind chooseTray(TrayKind current, TrayHostsFound found)
{
    if (found.statusNotifier)
        return TrayKind::StatusNotifier;
    if (found.xembed)
        return TrayKind::XEmbed;
    return current;
}

} // namespace platform
