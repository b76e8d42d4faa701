#include "SniHostWatch.h"

#include "SessionBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QString>

#include <utility>

namespace platform {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kHostRegistered = QStringLiteral("StatusNotifierHostRegistered");
const QString kHostUnregistered = QStringLiteral("StatusNotifierHostUnregistered");

// A hung watcher is a host that is not there; a live one answers within milliseconds.
constexpr int kAnswerTimeoutMs = 1000;

} // namespace

void askStatusNotifierHost(const QDBusConnection& bus, TrayHosts::Answer answer)
{
    if (!bus.isConnected()) {
        answer(false);
        return;
    }
    // One property read straight to the watcher's name: the bus daemon answers at once when
    // nobody owns it. QDBusInterface would introspect the watcher first, and waits.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // A watcher the bus could start on demand is not there until something starts it.
    get.setAutoStartService(false);
    // Parented, so that a call still out when the program ends goes with it.
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(get, kAnswerTimeoutMs),
                                             QCoreApplication::instance());
    QObject::connect(
        call, &QDBusPendingCallWatcher::finished, call,
        [answer = std::move(answer)](QDBusPendingCallWatcher* done) {
            const QDBusMessage reply = done->reply();
            done->deleteLater();
            answer(reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                   qvariant_cast<QDBusVariant>(reply.arguments().front()).variant().toBool());
        });
}

std::unique_ptr<TrayWatch> watchStatusNotifierHost(const QDBusConnection& bus, bool there,
                                                   std::function<void()> changed)
{
    if (!bus.isConnected())
        return nullptr;
    auto watch = std::make_unique<StatusNotifierHostWatch>(bus, std::move(changed));
    if (!watch->listening())
        return nullptr;
    // A host that came or went before the bus was told what to send would go unnoticed:
    // asked once more now, after the match rules, on the same connection.
    QPointer<StatusNotifierHostWatch> asked = watch.get();
    askStatusNotifierHost(bus, [asked, there](bool now) {
        if (now != there && asked)
            asked->tell();
    });
    return watch;
}

StatusNotifierHostWatch::StatusNotifierHostWatch(const QDBusConnection& bus,
                                                 std::function<void()> changed)
    : m_bus(bus), m_name(kWatcherService, bus,
                         QDBusServiceWatcher::WatchForRegistration |
                             QDBusServiceWatcher::WatchForUnregistration |
                             QDBusServiceWatcher::WatchForOwnerChange),
      m_changed(std::move(changed))
{
    connect(&m_name, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierHostWatch::tell);
    connect(&m_name, &QDBusServiceWatcher::serviceUnregistered, this,
            &StatusNotifierHostWatch::tell);
    connect(&m_name, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &StatusNotifierHostWatch::tell);
    // From any sender: naming the watcher's service would make Qt ask the bus for its owner
    // and wait for the answer. A stranger's signal only makes us look again.
    m_listening = m_bus.connect(QString(), kWatcherPath, kWatcherService, kHostUnregistered, this,
                                SLOT(tell())) &&
                  m_bus.connect(QString(), kWatcherPath, kWatcherService, kHostRegistered, this,
                                SLOT(tell()));
    connectLost(m_bus, this, SLOT(tell()));
}

StatusNotifierHostWatch::~StatusNotifierHostWatch()
{
    m_bus.disconnect(QString(), kWatcherPath, kWatcherService, kHostUnregistered, this,
                     SLOT(tell()));
    m_bus.disconnect(QString(), kWatcherPath, kWatcherService, kHostRegistered, this, SLOT(tell()));
    disconnectLost(m_bus, this, SLOT(tell()));
}

void StatusNotifierHostWatch::tell()
{
    if (m_told)
        return;
    m_told = true;
    m_changed();
}

} // namespace platform
