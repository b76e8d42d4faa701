// What a screen reader does to an application's accessibility traffic, and nothing more: it
// finds the AT-SPI bus through org.a11y.Bus on the session bus, registers with the AT-SPI
// registry for the object, window and focus events (so toolkits send them), and receives
// them. It makes no calls back and speaks nothing. Prints "ready" once registered, then
// "events N" (the total received) once a second, flushed.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <cstdio>

namespace {

const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");

} // namespace

class Listener final : public QObject {
    Q_OBJECT

public:
    std::uint64_t events = 0;

public slots:
    void event(const QDBusMessage&) { ++events; }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QDBusReply<QString> address =
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    if (!address.isValid()) {
        std::fprintf(stderr, "no AT-SPI bus: %s\n", qPrintable(address.error().message()));
        return 1;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("a11y"));
    if (!bus.isConnected()) {
        std::fprintf(stderr, "cannot connect to the AT-SPI bus %s\n", qPrintable(address.value()));
        return 1;
    }
    Listener listener;
    // The signals first, then the registrations: no event sent for them is missed.
    for (const char* kind : {"Object", "Window", "Focus"}) {
        bus.connect(QString(), QString(),
                    QStringLiteral("org.a11y.atspi.Event.") + QLatin1String(kind), QString(),
                    &listener, SLOT(event(QDBusMessage)));
    }
    for (const char* event : {"object:", "window:", "focus:"}) {
        QDBusMessage m =
            QDBusMessage::createMethodCall(kRegistry, QStringLiteral("/org/a11y/atspi/registry"),
                                           kRegistry, QStringLiteral("RegisterEvent"));
        m << QString::fromLatin1(event) << QStringList() << QString();
        const QDBusMessage reply = bus.call(m);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            std::fprintf(stderr, "RegisterEvent %s: %s\n", event, qPrintable(reply.errorMessage()));
            return 1;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&listener] {
        std::printf("events %llu\n", static_cast<unsigned long long>(listener.events));
        std::fflush(stdout);
    });
    report.start(1000);
    return app.exec();
}

#include "ScreenReaderStandIn.moc"
