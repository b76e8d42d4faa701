/*
 * Keeps one private, separately named bus connection alive across losses. Opening makes a
 * connection and hooks its loss signal; a loss is passed to the owner from the event loop, and the
 * owner then calls for a new try, which tears the old connection down first.
 */
#include "SessionBus.h"

#include <QAtomicInt>
#include <QTimer>

#include <utility>

namespace platform {

namespace {

const QString kLocalPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString kLocalInterface = QStringLiteral("org.freedesktop.DBus.Local");
const QString kDisconnected = QStringLiteral("Disconnected");

// Qt hands back the existing connection when a name is already in use, so each try takes a new
// one: quorvane-0, then quorvane-1.
QString nextConnectionName()
{
    static QAtomicInt count;
    return QStringLiteral("quorvane-%1").arg(count.fetchAndAddRelaxed(1));
}

} // namespace

bool connectLost(QDBusConnection& bus, QObject* receiver, const char* slot)
{
    return bus.connect(QString(), kLocalPath, kLocalInterface, kDisconnected, receiver, slot);
}

void disconnectLost(QDBusConnection& bus, QObject* receiver, const char* slot)
{
    bus.disconnect(QString(), kLocalPath, kLocalInterface, kDisconnected, receiver, slot);
}

SessionBusLink::SessionBusLink(QString address, std::function<void()> lost)
    : m_address(std::move(address)), m_lost(std::move(lost))
{
    open();
}

SessionBusLink::~SessionBusLink() { close(); }

bool SessionBusLink::reconnect()
{
    if (connected())
        return true;
    // The constructor's try counts too: 1999 ms after it this still refuses, at 2000 ms it goes
    // on.
    if (m_lastTry.isValid() && m_lastTry.elapsed() < 2000)
        return false;
    close();
    open();
    return connected();
}

void SessionBusLink::open()
{
    // Started before connecting, so failed tries are spaced out as well.
    m_lastTry.start();
    m_name = nextConnectionName();
    m_bus = m_address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name)
                                : QDBusConnection::connectToBus(m_address, m_name);
    if (m_bus.isConnected())
        connectLost(m_bus, this, SLOT(disconnected()));
}

void SessionBusLink::close()
{
    if (m_name.isEmpty())
        return;
    if (m_bus.isConnected())
        disconnectLost(m_bus, this, SLOT(disconnected()));
    // A connection closes only when its last QDBusConnection copy is gone, so ours goes before the
    // name.
    m_bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(m_name);
    m_name.clear();
}

// With this link as the timer's context, destroying the link first cancels the call.
void SessionBusLink::disconnected()
{
    // Told from inside the bus's own dispatch: whoever listens may drop what sits on it.
    if (m_lost)
        QTimer::singleShot(0, this, [this] { m_lost(); });
}

} // namespace platform
