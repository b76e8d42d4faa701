// A minimal StatusNotifierItem watcher for end-to-end tests: it owns
// org.kde.StatusNotifierWatcher on the session bus, says a host is registered (so Qt takes
// its StatusNotifierItem path), and prints one line per event, flushed:
//   registered SERVICE/PATH pid PID
//   unregistered SERVICE/PATH
//   signal NAME SERVICE          (NewIcon, NewToolTip, ... of any item)
//   name NAME pid PID            (a new connection to the bus, by its unique name)
//   replaced                     (another watcher took the name; this one ends)
// Lines on its standard input: "host gone" (no host registered any more, and the watcher
// says so with StatusNotifierHostUnregistered), "host back". With --replace it takes the
// name from a running watcher (each lets another take it).

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

class Watcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit Watcher(QDBusConnection bus) : m_bus(bus), m_names(QString(), bus)
    {
        m_names.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&m_names, &QDBusServiceWatcher::serviceUnregistered, this, &Watcher::gone);
        for (const char* name : {"NewIcon", "NewToolTip", "NewTitle", "NewStatus"})
            m_bus.connect(QString(), QString(), QStringLiteral("org.kde.StatusNotifierItem"),
                          QString::fromLatin1(name), this, SLOT(itemSignal(QDBusMessage)));
        m_bus.connect(QStringLiteral("org.freedesktop.DBus"),
                      QStringLiteral("/org/freedesktop/DBus"),
                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"),
                      this, SLOT(nameOwnerChanged(QString, QString, QString)));
    }

    QStringList items() const { return m_items; }
    bool hostRegistered() const { return m_host; }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& serviceOrPath, const QDBusMessage& message)
    {
        const bool isPath = serviceOrPath.startsWith(QLatin1Char('/'));
        const QString service = isPath ? message.service() : serviceOrPath;
        const QString path = isPath ? serviceOrPath : QStringLiteral("/StatusNotifierItem");
        const QString id = service + path;
        if (m_items.contains(id))
            return;
        m_items.append(id);
        m_names.addWatchedService(service);
        const uint pid = m_bus.interface()->servicePid(service).value();
        say(QStringLiteral("registered %1 pid %2").arg(id).arg(pid));
        emit StatusNotifierItemRegistered(id);
    }

    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& id);
    void StatusNotifierItemUnregistered(const QString& id);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private slots:
    void gone(const QString& service)
    {
        for (const QString& id : QStringList(m_items)) {
            if (id.startsWith(service + QLatin1Char('/'))) {
                m_items.removeAll(id);
                say(QStringLiteral("unregistered %1").arg(id));
                emit StatusNotifierItemUnregistered(id);
            }
        }
    }

    // Every connection to the bus: a program that ends before it registers an item leaves
    // only this trace.
    void nameOwnerChanged(const QString& name, const QString&, const QString& newOwner)
    {
        if (newOwner.isEmpty() || !name.startsWith(QLatin1Char(':')))
            return;
        const uint pid = m_bus.interface()->servicePid(newOwner).value();
        say(QStringLiteral("name %1 pid %2").arg(name).arg(pid));
    }

    void itemSignal(const QDBusMessage& message)
    {
        say(QStringLiteral("signal %1 %2").arg(message.member(), message.service()));
    }

private:
    friend class Commands;

    // One command line from standard input.
    void command(const QByteArray& line)
    {
        if (line == "host gone" && m_host) {
            m_host = false;
            emit StatusNotifierHostUnregistered();
        } else if (line == "host back" && !m_host) {
            m_host = true;
            emit StatusNotifierHostRegistered();
        }
    }

    QDBusConnection m_bus;
    QDBusServiceWatcher m_names;
    QStringList m_items;
    bool m_host = true;
};

// Reads the command lines of standard input; at its end, stops reading (a background job's
// input is /dev/null).
class Commands final : public QObject {
public:
    explicit Commands(Watcher& watcher)
        : m_watcher(watcher), m_notifier(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { read(); });
    }

private:
    void read()
    {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_notifier.setEnabled(false);
            return;
        }
        m_pending.append(buffer, static_cast<qsizetype>(n));
        for (qsizetype end; (end = m_pending.indexOf('\n')) >= 0;) {
            m_watcher.command(m_pending.left(end).trimmed());
            m_pending.remove(0, end + 1);
        }
    }

    Watcher& m_watcher;
    QSocketNotifier m_notifier;
    QByteArray m_pending;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no session bus\n");
        return 1;
    }
    const bool replace = argc > 1 && std::strcmp(argv[1], "--replace") == 0;
    const QString name = QStringLiteral("org.kde.StatusNotifierWatcher");
    Watcher watcher(bus);
    Commands commands(watcher);
    // The object first: an item that sees the name may call it at once.
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        bus.interface()
                ->registerService(name,
                                  replace ? QDBusConnectionInterface::ReplaceExistingService
                                          : QDBusConnectionInterface::DontQueueService,
                                  QDBusConnectionInterface::AllowReplacement)
                .value() != QDBusConnectionInterface::ServiceRegistered) {
        std::fprintf(stderr, "cannot own org.kde.StatusNotifierWatcher\n");
        return 1;
    }
    QDBusServiceWatcher taken(name, bus, QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(&taken, &QDBusServiceWatcher::serviceOwnerChanged, &app,
                     [&](const QString&, const QString&, const QString& owner) {
                         if (owner == bus.baseService())
                             return;
                         say(QStringLiteral("replaced"));
                         app.quit();
                     });
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "SniWatcher.moc"
