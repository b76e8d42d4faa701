#pragma once
// The StatusNotifierItem host on a bus: whether one is there, asked without waiting, and a
// watch that tells when it may have gone.

#include "TrayHosts.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// Whether a StatusNotifierWatcher with a host registered is on bus (TrayHosts::Probe): the
// answer comes from the event loop, or at once when the bus is not connected or answers
// within `wait`. A watcher that has not answered within a second is taken as no host: it is
// never waited for longer than `wait`.
void askStatusNotifierHost(const QDBusConnection& bus, TrayHosts::Answer answer,
                           std::chrono::microseconds wait = {});

// A watch on the StatusNotifierItem host on bus (TrayHosts::watchStatusNotifier), which the
// last look found there or not; nullptr when the bus is not connected. If the host has come
// or gone by the time the watch listens, it tells at once, from the event loop.
std::unique_ptr<TrayWatch> watchStatusNotifierHost(const QDBusConnection& bus, bool there,
                                                   std::function<void()> changed);

// Tells once when the StatusNotifierWatcher's bus name gets, loses or changes its owner (a
// restarted watcher knows no host until one registers again), when a watcher says a host
// came or went, when a watcher that was silent answers otherwise than the last look found,
// or when the connection to the bus is lost. The bus daemon sends only these, so
// watching costs nothing while the host stays: no call, no wake-up. Made by
// watchStatusNotifierHost.
class StatusNotifierHostWatch final : public QObject, public TrayWatch {
    Q_OBJECT

public:
    StatusNotifierHostWatch(const QDBusConnection& bus, std::function<void()> changed);
    ~StatusNotifierHostWatch() override;

    // Whether the watcher's signals reach this watch.
    bool listening() const { return m_listening; }
    // Asks the watcher, and tells if the host is not as the last look found it (there). A
    // watcher that does not answer counts as no host; while none was found, it is asked
    // again every 2 s until it answers.
    void askAgain(bool there);

public slots:
    void tell();

private:
    QDBusConnection m_bus;
    QDBusServiceWatcher m_name;
    std::function<void()> m_changed;
    bool m_listening = false;
    bool m_told = false;
};

} // namespace platform
