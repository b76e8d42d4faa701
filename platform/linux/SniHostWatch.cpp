#include "SniHostWatch.h"

#include "SessionBus.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <utility>

namespace platform {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kHostRegistered = QStringLiteral("StatusNotifierHostRegistered");
const QString kHostUnregistered = QStringLiteral("StatusNotifierHostUnregistered");

// A hung watcher is a host that is not there; a live one answers within milliseconds.
constexpr int kAnswerTimeoutMs = 1000;
// How long a watch waits before it asks a watcher that did not answer again.
constexpr int kAskAgainMs = 2000;

enum class HostAnswer { Yes, No, Silent };

HostAnswer heard(const QDBusMessage& reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage &&
        (reply.errorName() == QDBusError::errorString(QDBusError::NoReply) ||
         reply.errorName() == QDBusError::errorString(QDBusError::Timeout)))
        return HostAnswer::Silent;
    const bool yes = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                     qvariant_cast<QDBusVariant>(reply.arguments().front()).variant().toBool();
    return yes ? HostAnswer::Yes : HostAnswer::No;
}

// With `wait`, the answer is taken at once if it arrives within that time: QtDBus's own
// thread receives it, so no event loop is needed for it.
void askHost(const QDBusConnection& bus, std::function<void(HostAnswer)> answer,
             std::chrono::microseconds wait = {})
{
    if (!bus.isConnected()) {
        answer(HostAnswer::No);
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
    if (wait.count() > 0) {
        // Waited for as a call of that timeout: the reply wakes this thread at once. One that
        // is not there in time is asked for again, with the full timeout.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
        QDBusPendingCall quick = bus.asyncCall(get, static_cast<int>(ms));
        quick.waitForFinished();
        const HostAnswer said = heard(quick.reply());
        if (said != HostAnswer::Silent) {
            answer(said);
            return;
        }
    }
    const QDBusPendingCall pending = bus.asyncCall(get, kAnswerTimeoutMs);
    // Parented, so that a call still out when the program ends goes with it.
    auto* call = new QDBusPendingCallWatcher(pending, QCoreApplication::instance());
    QObject::connect(call, &QDBusPendingCallWatcher::finished, call,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* done) {
                         const QDBusMessage reply = done->reply();
                         done->deleteLater();
                         answer(heard(reply));
                     });
}

} // namespace

void askStatusNotifierHost(const QDBusConnection& bus, TrayHosts::Answer answer,
                           std::chrono::microseconds wait)
{
    askHost(
        bus, [answer = std::move(answer)](HostAnswer said) { answer(said == HostAnswer::Yes); },
        wait);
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
    watch->askAgain(there);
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

void StatusNotifierHostWatch::askAgain(bool there)
{
    QPointer<StatusNotifierHostWatch> asked = this;
    askHost(m_bus, [asked, there](HostAnswer now) {
        if (!asked)
            return;
        // WORKAROUND: Plasma's watcher sends no signal when a host registers, and says one is
        // there from the start; busy at log-in, it may answer only seconds late. Taken then as
        // no host, it would leave the entries on the XEmbed tray (xembedsniproxy's) for the
        // session: a silent watcher is asked until it answers.
        if (now == HostAnswer::Silent && !there)
            QTimer::singleShot(kAskAgainMs, asked, [asked, there] { asked->askAgain(there); });
        else if ((now == HostAnswer::Yes) != there)
            asked->tell();
    });
}

void StatusNotifierHostWatch::tell()
{
    if (m_told)
        return;
    m_told = true;
    m_changed();
}

} // namespace platform
