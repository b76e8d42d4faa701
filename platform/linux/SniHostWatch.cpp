#include "SniHostWatch.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>

#include <utility>

namespace platform {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kHostUnregistered = QStringLiteral("StatusNotifierHostUnregistered");

} // namespace

bool statusNotifierHostPresent(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (!bus.interface()->isServiceRegistered(kWatcherService).value())
        return false;
    // A plain property read: this runs four times a second while no host is watched, and
    // QDBusInterface would introspect the watcher each time.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           qvariant_cast<QDBusVariant>(reply.arguments().front()).variant().toBool();
}

std::unique_ptr<TrayWatch> watchStatusNotifierHost(const QDBusConnection& bus,
                                                   std::function<void()> changed)
{
    if (!bus.isConnected())
        return nullptr;
    auto watch = std::make_unique<StatusNotifierHostWatch>(bus, std::move(changed));
    // A host that went before the bus was told what to send would go unnoticed: asked once
    // more now, after the match rules, on the same connection.
    if (!watch->listening() || !statusNotifierHostPresent(bus))
        return nullptr;
    return watch;
}

StatusNotifierHostWatch::StatusNotifierHostWatch(const QDBusConnection& bus,
                                                 std::function<void()> changed)
    : m_bus(bus), m_name(kWatcherService, bus,
                         QDBusServiceWatcher::WatchForUnregistration |
                             QDBusServiceWatcher::WatchForOwnerChange),
      m_changed(std::move(changed))
{
    connect(&m_name, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &StatusNotifierHostWatch::tell);
    m_listening = m_bus.connect(kWatcherService, kWatcherPath, kWatcherService, kHostUnregistered,
                                this, SLOT(tell()));
}

StatusNotifierHostWatch::~StatusNotifierHostWatch()
{
    if (m_listening)
        m_bus.disconnect(kWatcherService, kWatcherPath, kWatcherService, kHostUnregistered, this,
                         SLOT(tell()));
}

void StatusNotifierHostWatch::tell()
{
    if (m_told)
        return;
    m_told = true;
    m_changed();
}

} // namespace platform
