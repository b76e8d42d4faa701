// The item and its menu as another client on the session bus reaches them (a private
// dbus-daemon): only the declared interfaces answer for properties, and none is writable;
// requests past a sane size get an error reply, an unknown item or property too, and nothing
// is printed for them; a host's clicks on an item run its handler once, however many it
// sends, while the dialog that handler opened is open.

#include "platform/forms/Menus.h"
#include "platform/linux/DbusMenu.h"
#include "platform/linux/SniItem.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Starts a private dbus-daemon for each test, exports an SniItem with a four-entry menu on one
// connection and calls it from a second, so requests and replies cross a real bus. Both
// connections are used from the test's own thread, so calls go out asynchronously and the event
// loop runs until the answer is in; a blocking call would keep the item from answering. SetUp must
// have the bus before the item, and TearDown drops the item before its connection and stops the
// daemon last.
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// What was printed through Qt's message handler while a test ran.
std::vector<std::string>* g_printed = nullptr;
// Takes text of any severity and passes nothing on, so while it is installed a message goes to the
// list and not to the terminal. With no list set the text is dropped.
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_printed)
        g_printed->push_back(text.toStdString());
}

// The ids that the tests send count the menu entries from 1: About is 1, the separator 2,
// Properties 3 and Exit 4.
class SniBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here leaves out the test body, but TearDown still runs, so it has to cope with
        // no daemon, no item and no installed handler.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        // --nofork keeps the daemon as this QProcess's own child, so terminate() and kill() in
        // TearDown reach it. --print-address=1 makes it write its address to standard output,
        // where the loop below waits for it.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        QElapsedTimer clock;
        clock.start();
        // Waits for a whole line, since reading earlier could give a cut-off address. With no
        // output after 5 s the address stays empty and the test fails below.
        while (!m_daemon.canReadLine() && clock.elapsed() < 5000)
            m_daemon.waitForReadyRead(100);
        const QString address = QString::fromUtf8(m_daemon.readLine().trimmed());
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon gave no address";
        // Qt hands back the existing connection for a name it already knows. Without the
        // disconnects in TearDown, the next test would get the link to a daemon that has ended.
        m_server = QDBusConnection::connectToBus(address, QStringLiteral("sni-bus-server"));
        m_client = QDBusConnection::connectToBus(address, QStringLiteral("sni-bus-client"));
        ASSERT_TRUE(m_server.isConnected() && m_client.isConnected());

        // Runs parallel to items, so both need the same length and order. The "&" marks a shortcut
        // letter, and "-" makes the separator.
        const char* captions[] = {"&About", "-", "&Properties", "E&xit"};
        for (std::size_t i = 0; i < items.size(); ++i) {
            items[i]->SetCaption(captions[i]);
            menu.Add(items[i]);
        }
        m_item = std::make_unique<SniItem>(m_server, [](SniClick) {});
        m_item->setMenu(menu.menu());
        ASSERT_NE(m_item->exportedMenu(), nullptr);
        // Installed after the last assertion, so text printed during setup is not recorded, and a
        // set g_printed means that m_previousHandler holds the handler to restore.
        m_previousHandler = qInstallMessageHandler(recordMessage);
        g_printed = &printed;
    }

    void TearDown() override
    {
        // Still null if SetUp skipped or failed part-way; then no handler was installed and there
        // is none to put back.
        if (g_printed) {
            g_printed = nullptr;
            qInstallMessageHandler(m_previousHandler);
        }
        // The item goes while its connection is still registered and before the menu it was given,
        // which is a fixture member and lives longer.
        m_item.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("sni-bus-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("sni-bus-client"));
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }

    // Sends a call to our item's connection and waits for its answer (a reply, an error, or
    // NoReply once the 5 s call timeout has passed).
    QDBusPendingCall send(const QString& path, const QString& interface, const QString& member,
                          const QVariantList& arguments)
    {
        // Addresses the server connection by its unique bus name, so the tests do not depend on a
        // well-known name being registered.
        QDBusMessage call =
            QDBusMessage::createMethodCall(m_server.baseService(), path, interface, member);
        call.setArguments(arguments);
        return m_client.asyncCall(call, 5000);
    }
    QDBusMessage call(const QString& path, const QString& interface, const QString& member,
                      const QVariantList& arguments = {})
    {
        QDBusPendingCall pending = send(path, interface, member, arguments);
        // The 10 s limit is longer than the 5 s call timeout, so even an unanswered call finishes
        // inside this wait, as a NoReply error. The loop also delivers the request to the item,
        // which is why call() works from inside a handler too.
        runUntil(10000, [&pending] { return pending.isFinished(); });
        return pending.reply();
    }
    QDBusMessage menuCall(const QString& member, const QVariantList& arguments)
    {
        return call(QStringLiteral("/MenuBar"), kMenuInterface, member, arguments);
    }

    QProcess m_daemon;
    // QDBusConnection has no default constructor, so both members start as unconnected
    // placeholders until SetUp assigns the real ones.
    QDBusConnection m_server {QString()};
    QDBusConnection m_client {QString()};
    // Declared before the entries because they take its address when constructed; in reverse order
    // of destruction it also outlives them.
    TPopupMenu menu;
    TMenuItem about {&menu}, separator {&menu}, properties {&menu}, exit {&menu};
    std::vector<TMenuItem*> items {&about, &separator, &properties, &exit};
    std::unique_ptr<SniItem> m_item;
    std::vector<std::string> printed;
    QtMessageHandler m_previousHandler = nullptr;
};

// The item's signals as a host on the bus receives them: "MEMBER PATH INTERFACE".
class SignalLog final : public QObject {
    Q_OBJECT
public:
    QStringList lines;
public slots:
    // A slot that takes the raw QDBusMessage accepts signals of any signature, and the message
    // tells which path and interface sent it.
    void received(const QDBusMessage& message)
    {
        lines << QStringList {message.member(), message.path(), message.interface()}.join(
            QLatin1Char(' '));
    }
};

// Gives an empty string for a reply that is not an error, so tests compare with QString() to say
// that a call succeeded or, with EXPECT_NE, that it was refused.
QString errorOf(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString();
}

// The property names that Introspect lists for an interface of the object.
QStringList introspectedProperties(const QString& xml, const QString& interface)
{
    // Cuts the XML from the interface's opening tag to the first closing tag after it, so
    // properties of the object's other interfaces are not counted.
    const qsizetype start = xml.indexOf(QStringLiteral("<interface name=\"%1\">").arg(interface));
    const qsizetype end = xml.indexOf(QStringLiteral("</interface>"), start);
    QStringList names;
    const QRegularExpression property(QStringLiteral("<property name=\"([^\"]+)\""));
    for (const auto& match : property.globalMatch(xml.mid(start, end - start)))
        names << match.captured(1);
    // Sorted because callers compare the list with the sorted keys of a GetAll reply.
    names.sort();
    return names;
}

// An exported object, the interface it declares and one property known to be readable there, used
// to show that a refusal is not a general failure.
struct Exported {
    const char* path;
    const char* interface;
    const char* property;
};

TEST_F(SniBusTest, OnlyTheDeclaredInterfaceAnswersForPropertiesAndNoneIsWritable)
{
    for (const Exported& object :
         {Exported {"/StatusNotifierItem", "org.kde.StatusNotifierItem", "Status"},
          Exported {"/MenuBar", "com.canonical.dbusmenu", "Version"}}) {
        SCOPED_TRACE(object.path);
        const QString path = QString::fromLatin1(object.path);
        const QString interface = QString::fromLatin1(object.interface);
        const QString property = QString::fromLatin1(object.property);
        const QDBusMessage introspection =
            call(path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                 QStringLiteral("Introspect"));
        ASSERT_EQ(introspection.type(), QDBusMessage::ReplyMessage);
        const QString xml = introspection.arguments().value(0).toString();
        // Exactly one, so that a host reading the XML does not find the Properties interface
        // declared twice.
        EXPECT_EQ(xml.count(QStringLiteral("<interface name=\"%1\">").arg(kProperties)), 1);
        const QStringList declared = introspectedProperties(xml, interface);
        ASSERT_TRUE(declared.contains(property));

        // GetAll is asked both with the interface name and with none; the two answers must list
        // the same properties as the introspection data, no more and no fewer.
        for (const QString& asked : {interface, QString()}) {
            const QDBusMessage all = call(path, kProperties, QStringLiteral("GetAll"), {asked});
            ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << asked.toStdString();
            QStringList names = qdbus_cast<QVariantMap>(all.arguments().value(0)).keys();
            names.sort();
            EXPECT_EQ(names, declared) << asked.toStdString();
        }
        EXPECT_EQ(errorOf(call(path, kProperties, QStringLiteral("GetAll"),
                               {QStringLiteral("org.example.Nope")})),
                  QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"));

        const QDBusMessage value =
            call(path, kProperties, QStringLiteral("Get"), {interface, property});
        EXPECT_EQ(value.type(), QDBusMessage::ReplyMessage);
        // objectName is a property that every QObject has, so it would show up here if the
        // object's own Qt properties were reachable from the bus.
        for (const QString& name : {QStringLiteral("objectName"), QStringLiteral("Nope")})
            EXPECT_NE(errorOf(call(path, kProperties, QStringLiteral("Get"), {interface, name})),
                      QString())
                << name.toStdString();
        EXPECT_NE(errorOf(call(path, kProperties, QStringLiteral("Get"),
                               {QStringLiteral("org.example.Nope"), property})),
                  QString());

        // Set takes its value as a D-Bus variant. A bare QString would go out as a plain string,
        // and the call could be refused for its signature and not for the write.
        const QVariant text = QVariant::fromValue(QDBusVariant(QStringLiteral("x")));
        for (const QString& setOn : {interface, QString()})
            for (const QString& name : {property, QStringLiteral("objectName")})
                EXPECT_NE(
                    errorOf(call(path, kProperties, QStringLiteral("Set"), {setOn, name, text})),
                    QString())
                    << "Set " << setOn.toStdString() << " " << name.toStdString();
    }
    // An error reply alone does not prove that nothing was written, so the two objects are checked
    // as well.
    EXPECT_TRUE(m_item->objectName().isEmpty());
    EXPECT_TRUE(m_item->exportedMenu()->objectName().isEmpty());
}

// Screen readers, and GNOME's AppIndicator extension after every NewIcon, read the icon's
// description: the load, as the tooltip says it.
TEST_F(SniBusTest, TheIconIsDescribedByTheLoadText)
{
    m_item->setToolTip(QStringLiteral("CPU Usage: 42 %"));
    for (const char* name : {"IconAccessibleDesc", "AttentionAccessibleDesc"}) {
        const QDBusMessage value =
            call(QStringLiteral("/StatusNotifierItem"), kProperties, QStringLiteral("Get"),
                 {QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(name)});
        ASSERT_EQ(value.type(), QDBusMessage::ReplyMessage)
            << name << " " << errorOf(value).toStdString();
        // Get wraps its result in a D-Bus variant, so the text has to be unwrapped twice: from the
        // QVariant argument and from the QDBusVariant inside it.
        EXPECT_EQ(qvariant_cast<QDBusVariant>(value.arguments().value(0)).variant().toString(),
                  QStringLiteral("CPU Usage: 42 %"))
            << name;
    }
}

// A host re-reads the icon after NewIcon and the tooltip after NewToolTip, so each is sent
// whenever its value changes, from the item's path and interface, and never for a value that
// stayed; a level change sends both.
TEST_F(SniBusTest, EachChangedValueIsAnnouncedOnceAndAnUnchangedOneNever)
{
    const QString icon = QStringLiteral("NewIcon /StatusNotifierItem org.kde.StatusNotifierItem");
    const QString tip = QStringLiteral("NewToolTip /StatusNotifierItem org.kde.StatusNotifierItem");
    struct Step {
        const char* icon;
        const char* tip;
        QStringList sent;
    };
    // The second step repeats the first and sends nothing; the third changes only the text, the
    // fourth only the icon name. Where both change, NewIcon comes first because setIcon is called
    // before setToolTip.
    const Step steps[] = {
        {"LEVEL010", "CPU Usage: 12 %", {icon, tip}}, {"LEVEL010", "CPU Usage: 12 %", {}},
        {"LEVEL010", "CPU Usage: 9 %", {tip}},        {"LEVEL020", "CPU Usage: 9 %", {icon}},
        {"LEVEL030", "CPU Usage: 31 %", {icon, tip}},
    };
    SignalLog log;
    // NewTitle and NewStatus are listened to as well, so that sending one of them without need
    // shows up as an extra line. Path and interface are left open here, so the logged text is what
    // proves where a signal came from.
    for (const char* member : {"NewIcon", "NewToolTip", "NewTitle", "NewStatus"})
        ASSERT_TRUE(m_client.connect(m_server.baseService(), QString(), QString(),
                                     QString::fromLatin1(member), &log,
                                     SLOT(received(QDBusMessage))));
    // The same picture goes with each step, so an expected NewIcon follows from the changed icon
    // name alone.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::green);
    for (const Step& step : steps) {
        log.lines.clear();
        m_item->setIcon(QString::fromLatin1(step.icon), {image});
        m_item->setToolTip(QString::fromLatin1(step.tip));
        // What the step sent reaches the bus before the answer to a later call.
        ASSERT_EQ(call(QStringLiteral("/StatusNotifierItem"), kProperties, QStringLiteral("Get"),
                       {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Status")})
                      .type(),
                  QDBusMessage::ReplyMessage);
        // The condition is met only by one signal too many, so a correct step waits the full 200
        // ms to show that no surplus arrives.
        runUntil(200, [&] { return log.lines.size() > step.sent.size(); });
        EXPECT_EQ(log.lines.join(QStringLiteral(" | ")).toStdString(),
                  step.sent.join(QStringLiteral(" | ")).toStdString())
            << step.icon << ", " << step.tip;
    }
    // Hosts that make their proxy from the introspection data connect only to what it lists.
    const QDBusMessage introspection = call(QStringLiteral("/StatusNotifierItem"),
                                            QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                            QStringLiteral("Introspect"), {});
    const QString xml = introspection.arguments().value(0).toString();
    for (const char* signal : {"NewIcon", "NewToolTip"})
        EXPECT_TRUE(xml.contains(QStringLiteral("<signal name=\"%1\"").arg(QLatin1String(signal))))
            << signal << " is not in the introspection data";
}

TEST_F(SniBusTest, GetPropertyOfAnUnknownItemOrPropertyGetsAnErrorAndPrintsNothing)
{
    // A known item first, to show that the errors below come from the ids and names asked for. The
    // caption "&Properties" reaches the host as "_Properties".
    const QDBusMessage known =
        menuCall(QStringLiteral("GetProperty"), {3, QStringLiteral("label")});
    ASSERT_EQ(known.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(qvariant_cast<QDBusVariant>(known.arguments().value(0)).variant().toString(),
              QStringLiteral("_Properties"));
    struct Unknown {
        int id;
        const char* name;
    };
    // No entry has id 42 or -1. Entry 1 exists but lacks the property, and entry 2 is the
    // separator, which has no label to give.
    for (const Unknown& unknown : {Unknown {42, "label"}, Unknown {-1, "label"},
                                   Unknown {1, "no-such-property"}, Unknown {2, "label"}}) {
        const QDBusMessage reply = menuCall(QStringLiteral("GetProperty"),
                                            {unknown.id, QString::fromLatin1(unknown.name)});
        EXPECT_EQ(errorOf(reply), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"))
            << unknown.id << " " << unknown.name << ": " << errorOf(reply).toStdString();
    }
    EXPECT_EQ(printed, std::vector<std::string> {});
}

// Keeps the list typed, so it is sent as an array of integers; a plain QVariantList would go out
// as an array of variants. For example, ids(3, 1) is {1, 1, 1}.
QVariant ids(int count, int id) { return QVariant::fromValue(QList<int>(count, id)); }
QVariant names(int count)
{
    return QVariant::fromValue(QStringList(count, QStringLiteral("label")));
}
QVariant clicks(int count, int id)
{
    return QVariant::fromValue(QList<DbusMenuEvent>(
        count, DbusMenuEvent {id, QStringLiteral("clicked"), QDBusVariant(0), 0}));
}

TEST_F(SniBusTest, RepeatedIdsAreAnsweredOnceAndRequestsPastASaneSizeGetAnError)
{
    // Of 4, 1, 4, 99, 1, 4 only 4 and 1 come back, in the order of first appearance; the unknown
    // 99 is left out without making the call fail.
    const QDBusMessage repeated = menuCall(
        QStringLiteral("GetGroupProperties"),
        {QVariant::fromValue(QList<int> {4, 1, 4, 99, 1, 4}), QVariant::fromValue(QStringList())});
    ASSERT_EQ(repeated.type(), QDBusMessage::ReplyMessage);
    QList<int> answered;
    for (const DbusMenuItemProperties& item :
         qdbus_cast<QList<DbusMenuItemProperties>>(repeated.arguments().value(0)))
        answered << item.id;
    EXPECT_EQ(answered, (QList<int> {4, 1}));

    const int n = DbusMenu::kMaxRequestEntries;
    struct Request {
        const char* member;
        QVariantList fits;
        QVariantList tooBig;
    };
    // Each row grows one list from n entries, which must be accepted, to n + 1, which must be
    // refused. Entries as sent are counted, not distinct ones: n + 1 copies of id 1 are too many
    // although they name a single item.
    const Request requests[] = {
        {"GetGroupProperties", {ids(n, 1), names(1)}, {ids(n + 1, 1), names(1)}},
        {"GetGroupProperties", {ids(1, 1), names(n)}, {ids(1, 1), names(n + 1)}},
        {"GetLayout", {0, -1, names(n)}, {0, -1, names(n + 1)}},
        {"EventGroup", {clicks(n, 2)}, {clicks(n + 1, 2)}},
        {"AboutToShowGroup", {ids(n, 1)}, {ids(n + 1, 1)}},
    };
    for (const Request& request : requests) {
        const QString member = QString::fromLatin1(request.member);
        EXPECT_EQ(errorOf(menuCall(member, request.fits)), QString()) << request.member;
        EXPECT_EQ(errorOf(menuCall(member, request.tooBig)),
                  QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded"))
            << request.member;
    }
    // The item still answers.
    EXPECT_EQ(menuCall(QStringLiteral("GetProperty"), {1, QStringLiteral("label")}).type(),
              QDBusMessage::ReplyMessage);
}

// About's handler opens a modal dialog; while it is open, whileOpen runs once, inside it.
TEST_F(SniBusTest, AHostsClicksOnAnItemRunItsHandlerOnceWhileItsDialogIsOpen)
{
    // runs counts the handler's starts over the whole test, while open is the number of dialogs up
    // at that moment.
    int runs = 0;
    int open = 0;
    std::function<void()> whileOpen;
    about.OnClick = [&](TComponent*) {
        ++runs;
        QDialog dialog;
        // Fires only once the dialog's own event loop is running, so whileOpen runs nested inside
        // exec().
        QTimer::singleShot(0, &dialog, [&] {
            ++open;
            // Emptied before it is called, because whileOpen itself opens a second dialog, whose
            // timer would otherwise call it again.
            if (whileOpen)
                std::exchange(whileOpen, nullptr)();
            dialog.reject();
        });
        dialog.exec();
        --open;
    };
    // Values that no run can produce, so the checks below fail if whileOpen was not reached.
    int runsWhileOpen = -1;
    int openWhileOpen = -1;
    QString replyWhileOpen;
    whileOpen = [&] {
        // More clicks from the host while the dialog is open: answered, none runs.
        replyWhileOpen = errorOf(menuCall(QStringLiteral("EventGroup"), {clicks(20, 1)}));
        // The last argument is unsigned because Event's timestamp is; a plain 0 would change the
        // call's signature.
        menuCall(QStringLiteral("Event"),
                 {1, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        // Gives a click that was wrongly queued time to run before the counters are read.
        runUntil(200);
        runsWhileOpen = runs;
        openWhileOpen = open;
        // The program's own menu may still open another.
        about.action()->trigger();
        runUntil(200);
    };

    const QDBusMessage reply = menuCall(QStringLiteral("EventGroup"), {clicks(1000, 1)});
    EXPECT_EQ(errorOf(reply), QString());
    // One run with open at 0 also describes the moment before the timer has fired; the emptied
    // whileOpen shows that the nested part was entered.
    ASSERT_TRUE(runUntil(5000, [&] { return runs > 0 && open == 0 && !whileOpen; }));
    runUntil(200);
    EXPECT_EQ(replyWhileOpen, QString());
    EXPECT_EQ(runsWhileOpen, 1);
    EXPECT_EQ(openWhileOpen, 1);
    // The host's 1000, 20 and 1 clicks together give one run, and the trigger from the program's
    // own menu gives the other.
    EXPECT_EQ(runs, 2);

    // Closed: the next click opens it again.
    menuCall(QStringLiteral("EventGroup"), {clicks(3, 1)});
    ASSERT_TRUE(runUntil(5000, [&] { return runs == 3 && open == 0; }));
    // Three clicks arrived in one group; a second run from them would raise the count to 4 within
    // this wait.
    runUntil(200);
    EXPECT_EQ(runs, 3);
}

} // namespace

#include "SniBusTest.moc"
