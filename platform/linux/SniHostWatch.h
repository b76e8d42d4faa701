#pragma once
// The StatusNotifierItem host on a bus: whether one is there, and a watch that tells when it
// may have gone.

#include "DesktopNotifyArea.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

#include <functional>
#include <memory>

namespace platform {

// A StatusNotifierWatcher with a host registered, on bus: the test Qt makes once, when its
// first tray icon is made, to take its own StatusNotifierItem path instead of XEmbed.
bool statusNotifierHostPresent(const QDBusConnection& bus);

// A watch on the StatusNotifierItem host on bus now (TrayHosts::watchStatusNotifier);
// nullptr when no host is there.
std::unique_ptr<TrayWatch> watchStatusNotifierHost(const QDBusConnection& bus,
                                                   std::function<void()> changed);

// Tells once when the StatusNotifierWatcher's bus name loses or changes its owner (a
// restarted watcher knows no host until one registers again), or when the watcher says a
// host went. The bus daemon sends only these, so watching costs nothing while the host
// stays: no call, no wake-up. Made by watchStatusNotifierHost.
class StatusNotifierHostWatch final : public QObject, public TrayWatch {
    Q_OBJECT

public:
    StatusNotifierHostWatch(const QDBusConnection& bus, std::function<void()> changed);
    ~StatusNotifierHostWatch() override;

    // Whether the watcher's signal reaches this watch.
    bool listening() const { return m_listening; }

private slots:
    void tell();

private:
    QDBusConnection m_bus;
    QDBusServiceWatcher m_name;
    std::function<void()> m_changed;
    bool m_listening = false;
    bool m_told = false;
};

} // namespace platform
