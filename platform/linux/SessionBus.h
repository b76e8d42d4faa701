#pragma once
// A connection of our own to the session bus, that can be made again after it was lost: the
// bus may end and start again, or drop us (a reply too large for it). Qt's shared session
// connection stays dead for good once lost.

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

namespace platform {

// Calls slot of receiver when bus's connection is lost (the library's own Disconnected
// signal: no match rule, no call), and stops doing so.
bool connectLost(QDBusConnection& bus, QObject* receiver, const char* slot);
void disconnectLost(QDBusConnection& bus, QObject* receiver, const char* slot);

class SessionBusLink final : public QObject {
    Q_OBJECT

public:
    // Connects to the bus at address (empty: the session bus). `lost` is called from the
    // event loop once a connection that was made is lost.
    explicit SessionBusLink(QString address = {}, std::function<void()> lost = {});
    ~SessionBusLink() override;

    QDBusConnection connection() const { return m_bus; }
    bool connected() const { return m_bus.isConnected(); }
    // Who is told of the loss from now on.
    void setLost(std::function<void()> lost) { m_lost = std::move(lost); }
    // Connects again if the connection is gone, at most once every two seconds (the session
    // bus may be started on demand by each try); true when connected.
    bool reconnect();

private slots:
    void disconnected();

private:
    void open();
    void close();

    QString m_address;
    std::function<void()> m_lost;
    QString m_name;
    QDBusConnection m_bus {QString()};
    QElapsedTimer m_lastTry;
};

} // namespace platform
