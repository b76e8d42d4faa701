// The notification area waits for a tray host: nothing is shown until an XEmbed tray or a
// StatusNotifierItem host is there, however late; when none has come in time the user is
// told once, and the waiting goes on. A StatusNotifierItem host gets our own item, an
// XEmbed tray Qt's tray icon (never made while a StatusNotifierItem host is there), and a
// host of the other kind takes over when the current one is gone.

#include "platform/api/Dialogs.h"
#include "platform/api/NotifyArea.h"
#include "platform/api/Resources.h"
#include "platform/forms/Menus.h"
#include "platform/linux/DesktopNotifyArea.h"
#include "platform/linux/SniHostWatch.h"
#include "platform/linux/SniItem.h"
#include "platform/linux/TrayFaces.h"
#include "support/EventLoop.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

QList<XembedTrayIcon*> trays()
{
    return qApp->findChildren<XembedTrayIcon*>(Qt::FindDirectChildrenOnly);
}

QList<SniItem*> items() { return qApp->findChildren<SniItem*>(Qt::FindDirectChildrenOnly); }

NOTIFYICONDATA entry(const char* tip)
{
    NOTIFYICONDATA data;
    data.cbSize = sizeof data;
    data.hWnd = 7;
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = 0x8000;
    std::strncpy(data.szTip, tip, sizeof data.szTip - 1);
    return data;
}

// A probe that answers at once with the flag's value then.
TrayHosts::Probe answering(const bool& there)
{
    return [&there](const TrayHosts::Answer& answer) { answer(there); };
}

class NotifyAreaHostTest : public ::testing::Test {
protected:
    NotifyAreaHostTest()
    {
        item.SetCaption("E&xit");
        menu.Add(&item);
    }

    std::unique_ptr<INotifyArea> makeArea()
    {
        TrayHosts hosts;
        hosts.xembed = answering(xembed);
        hosts.statusNotifier = answering(statusNotifier);
        return MakeDesktopNotifyArea(hosts, TrayWaitTimes {10ms, 300ms});
    }

    bool xembed = false;
    bool statusNotifier = false;
    FakeDialogs dialogs;
    ScopedBackend<IDialogs> dialogsScope {dialogs};
    TPopupMenu menu;
    TMenuItem item {&menu};
};

struct LateHost {
    const char* name;
    bool statusNotifier;
};

void PrintTo(const LateHost& host, std::ostream* out) { *out << host.name; }

class LateHostTest : public NotifyAreaHostTest, public ::testing::WithParamInterface<LateHost> {};

TEST_P(LateHostTest, TheEntryIsMadeWhenTheHostComesWithWhatWasGivenMeanwhile)
{
    auto area = makeArea();
    area->setEntryMenu(HWND {7}, 1, &menu);
    NOTIFYICONDATA data = entry("CPU Usage: 3 %");
    ASSERT_EQ(area->notifyIcon(NIM_ADD, data), TRUE_);
    std::strcpy(data.szTip, "CPU Usage: 5 %");
    data.uFlags = NIF_TIP;
    ASSERT_EQ(area->notifyIcon(NIM_MODIFY, data), TRUE_);
    runUntil(100);
    EXPECT_TRUE(trays().isEmpty()) << "a tray icon made while no host is there";

    (GetParam().statusNotifier ? statusNotifier : xembed) = true;
    if (GetParam().statusNotifier) {
        ASSERT_TRUE(runUntil(2000, [] { return items().size() == 1; }));
        EXPECT_TRUE(trays().isEmpty()) << "Qt's tray icon made beside the item";
        EXPECT_EQ(items().front()->toolTip().title, QStringLiteral("CPU Usage: 5 %"));
    } else {
        ASSERT_TRUE(runUntil(2000, [] { return trays().size() == 1; }));
        EXPECT_TRUE(items().isEmpty());
        const XembedTrayIcon* tray = trays().front();
        EXPECT_TRUE(tray->isVisible());
        EXPECT_EQ(tray->toolTip(), QStringLiteral("CPU Usage: 5 %"));
    }
    runUntil(400);
    EXPECT_TRUE(dialogs.boxes.empty()) << "told of a missing host that came in time";

    EXPECT_EQ(area->notifyIcon(NIM_DELETE, data), TRUE_);
    EXPECT_TRUE(trays().isEmpty());
    EXPECT_TRUE(items().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, LateHostTest,
                         ::testing::Values(LateHost {"XEmbed", false},
                                           LateHost {"StatusNotifierItem", true}),
                         [](const auto& kind) { return std::string(kind.param.name); });

TEST_F(NotifyAreaHostTest, AHostThereAtTheStartGetsTheEntryAtOnceAndNoNotice)
{
    xembed = true;
    auto area = makeArea();
    NOTIFYICONDATA data = entry("CPU Usage: 1 %");
    ASSERT_EQ(area->notifyIcon(NIM_ADD, data), TRUE_);
    ASSERT_EQ(trays().size(), 1);
    // A host that goes later is Qt's to wait for again: no notice either.
    xembed = false;
    runUntil(500);
    EXPECT_TRUE(dialogs.boxes.empty());
    area->notifyIcon(NIM_DELETE, data);
}

TEST_F(NotifyAreaHostTest, NoHostInTimeIsToldOnceAndTheWaitGoesOn)
{
    auto area = makeArea();
    NOTIFYICONDATA data = entry("CPU Usage: 1 %");
    ASSERT_EQ(area->notifyIcon(NIM_ADD, data), TRUE_);
    runUntil(200);
    EXPECT_TRUE(dialogs.boxes.empty()) << "told before the time was up";
    ASSERT_TRUE(runUntil(2000, [this] { return !dialogs.boxes.empty(); }));
    runUntil(700);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const FakeDialogs::Box& box = dialogs.boxes.front();
    EXPECT_EQ(box.caption, "Quorvane");
    EXPECT_EQ(box.text, NoNotificationAreaText());
    EXPECT_NE(box.text.find("No notification area"), std::string::npos);
    EXPECT_NE(box.text.find("system tray"), std::string::npos);
    EXPECT_NE(box.text.find("AppIndicator"), std::string::npos);
    EXPECT_EQ(box.flags, MB_ICONINFORMATION);
    EXPECT_TRUE(trays().isEmpty());

    statusNotifier = true;
    ASSERT_TRUE(runUntil(2000, [] { return items().size() == 1; }));
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    area->notifyIcon(NIM_DELETE, data);
}

// Each step: the hosts that are there, and where the entry is then shown.
struct HostStep {
    bool statusNotifier;
    bool xembed;
    bool showsItem;
    bool showsTray;
};

TEST_F(NotifyAreaHostTest, AStatusNotifierItemHostTakesOverWheneverThereAndTheTrayWithoutOne)
{
    statusNotifier = true;
    xembed = true;
    auto area = makeArea();
    NOTIFYICONDATA data = entry("CPU Usage: 9 %");
    data.uFlags |= NIF_ICON;
    data.hIcon = 0;
    ASSERT_EQ(area->notifyIcon(NIM_ADD, data), TRUE_);
    const HostStep steps[] = {
        {true, true, true, false},   // both there: the item
        {false, true, false, true},  // the watcher goes: the XEmbed tray
        {true, true, true, false},   // it comes back: preferred, the item again
        {false, true, false, true},  // it goes again: the tray
        {true, false, true, false},  // the watcher back, the tray gone: the item
        {false, false, true, false}, // nothing: the item waits for its host
        {false, true, false, true},  // a tray: docked there
        {false, false, false, true}, // nothing: Qt's icon waits for a tray
    };
    int n = 0;
    for (const HostStep& step : steps) {
        statusNotifier = step.statusNotifier;
        xembed = step.xembed;
        const auto shown = [&step] {
            return (items().size() == 1) == step.showsItem &&
                   (trays().size() == 1) == step.showsTray && items().size() + trays().size() == 1;
        };
        ASSERT_TRUE(runUntil(2000, shown)) << "step " << n;
        runUntil(50);
        ASSERT_TRUE(shown()) << "step " << n;
        if (step.showsItem)
            EXPECT_EQ(items().front()->toolTip().title, QStringLiteral("CPU Usage: 9 %"))
                << "step " << n;
        else
            EXPECT_EQ(trays().front()->toolTip(), QStringLiteral("CPU Usage: 9 %")) << "step " << n;
        ++n;
    }
    EXPECT_TRUE(dialogs.boxes.empty());
    area->notifyIcon(NIM_DELETE, data);
}

// A watch that counts the live ones.
class FakeTrayWatch final : public TrayWatch {
public:
    explicit FakeTrayWatch(int& live) : m_live(live) { ++m_live; }
    ~FakeTrayWatch() override { --m_live; }

private:
    int& m_live;
};

// What the fixture's hosts were asked, and the watches they made, of each kind.
struct WatchCounts {
    struct Kind {
        int tried = 0;
        int made = 0;
        int live = 0;
        // The call back of the last watch made.
        std::function<void()> tell;
    };
    int asked = 0;
    Kind xembed;
    Kind statusNotifier;
};

// Hosts that answer with the fixture's flags, and make a watch for a kind while its host is
// there, all counted in `counts`.
TrayHosts watchedHosts(WatchCounts& counts, const bool& statusNotifier, const bool& xembed)
{
    // arrival: the watch also tells when a host comes, as the StatusNotifierItem one does;
    // else it watches a host that is there only, as the XEmbed tray's does.
    const auto watchOf = [](WatchCounts::Kind& kind, const bool& there, bool arrival) {
        return [&kind, &there,
                arrival](bool found, std::function<void()> changed) -> std::unique_ptr<TrayWatch> {
            ++kind.tried;
            if (!arrival && (!there || !found))
                return nullptr;
            ++kind.made;
            kind.tell = std::move(changed);
            return std::make_unique<FakeTrayWatch>(kind.live);
        };
    };
    TrayHosts hosts;
    const auto counted = [&counts](const bool& there) {
        return [&counts, &there](const TrayHosts::Answer& answer) {
            ++counts.asked;
            answer(there);
        };
    };
    hosts.xembed = counted(xembed);
    hosts.statusNotifier = counted(statusNotifier);
    hosts.watchXembed = watchOf(counts.xembed, xembed, false);
    hosts.watchStatusNotifier = watchOf(counts.statusNotifier, statusNotifier, true);
    return hosts;
}

TEST_F(NotifyAreaHostTest, AnXEmbedTrayThatSaysWhenItGoesIsNotLookedForMeanwhile)
{
    WatchCounts counts;
    TrayHosts hosts = watchedHosts(counts, statusNotifier, xembed);
    // Only the tray tells when it goes here.
    hosts.watchStatusNotifier = nullptr;
    const int& asked = counts.asked;
    const int& live = counts.xembed.live;
    const int& made = counts.xembed.made;
    const std::function<void()>& tell = counts.xembed.tell;
    xembed = true;
    auto area = MakeDesktopNotifyArea(hosts, TrayWaitTimes {10ms, 300ms});
    NOTIFYICONDATA data = entry("CPU Usage: 4 %");
    ASSERT_EQ(area->notifyIcon(NIM_ADD, data), TRUE_);
    ASSERT_EQ(trays().size(), 1);
    EXPECT_EQ(live, 1);
    int before = asked;
    runUntil(200);
    EXPECT_EQ(asked, before) << "hosts looked for while on a watched tray";

    // Another tray takes the selection: still docked, and that one is watched now.
    XembedTrayIcon* tray = trays().front();
    tell();
    ASSERT_TRUE(runUntil(2000, [&] { return made == 2; }));
    EXPECT_EQ(live, 1);
    EXPECT_EQ(trays(), QList<XembedTrayIcon*> {tray});

    // The tray goes with a StatusNotifierItem host there: the item takes over, unwatched.
    xembed = false;
    statusNotifier = true;
    tell();
    ASSERT_TRUE(runUntil(2000, [] { return items().size() == 1; }));
    EXPECT_TRUE(trays().isEmpty());
    EXPECT_EQ(live, 0);

    // That host goes and a tray comes: docked and watched again, and the looking stops.
    statusNotifier = false;
    xembed = true;
    ASSERT_TRUE(runUntil(2000, [] { return trays().size() == 1; }));
    EXPECT_EQ(made, 3);
    EXPECT_EQ(live, 1);
    before = asked;
    runUntil(200);
    EXPECT_EQ(asked, before) << "hosts looked for while on a watched tray";

    // A tray gone with no host of the other kind: looked for again until one comes.
    xembed = false;
    tell();
    ASSERT_TRUE(runUntil(2000, [&] { return asked > before + 2; }));
    EXPECT_EQ(live, 0);
    xembed = true;
    ASSERT_TRUE(runUntil(2000, [&] { return live == 1; }));
    EXPECT_EQ(trays().size(), 1);
    EXPECT_TRUE(dialogs.boxes.empty());
    ASSERT_EQ(area->notifyIcon(NIM_DELETE, data), TRUE_);
    EXPECT_EQ(live, 0);
}

// Without a session bus nothing tells of a StatusNotifierItem host's coming (the watch cannot
// be made): on a tray that tells when it goes, that host is looked for now and then, not at
// the interval for no host at all (each look woke the hidden program several times), and
// taken when it comes.
TEST_F(NotifyAreaHostTest, WithNoBusToHearItTheOtherHostIsLookedForSeldomOnAWatchedTray)
{
    WatchCounts counts;
    TrayHosts hosts = watchedHosts(counts, statusNotifier, xembed);
    hosts.watchStatusNotifier = [](bool, const std::function<void()>&) {
        return std::unique_ptr<TrayWatch>();
    };
    const int& asked = counts.asked;
    xembed = true;
    auto area = MakeDesktopNotifyArea(hosts, TrayWaitTimes {10ms, 300ms, 500ms});
    NOTIFYICONDATA data = entry("CPU Usage: 4 %");
    ASSERT_EQ(area->notifyIcon(NIM_ADD, data), TRUE_);
    ASSERT_EQ(trays().size(), 1);
    EXPECT_EQ(counts.xembed.live, 1);
    const int before = asked;
    runUntil(300);
    // Two probes a look: one look at most.
    EXPECT_LE(asked - before, 2) << "looked for as if there were no host";

    statusNotifier = true;
    ASSERT_TRUE(runUntil(3000, [] { return items().size() == 1; }))
        << "the host that came was never taken";
    EXPECT_TRUE(trays().isEmpty());
    ASSERT_EQ(area->notifyIcon(NIM_DELETE, data), TRUE_);
}

// The hosts there when a watched StatusNotifierItem host says it may have gone, and what
// follows.
struct SniChange {
    const char* name;
    bool statusNotifier;
    bool xembed;
    TrayKind shown;
    // No host to watch: the hosts are looked for until the item's comes back.
    bool looking;
};

void PrintTo(const SniChange& change, std::ostream* out) { *out << change.name; }

class SniHostChangeTest : public NotifyAreaHostTest,
                          public ::testing::WithParamInterface<SniChange> {};

TEST_P(SniHostChangeTest, AStatusNotifierItemHostThatSaysWhenItGoesIsNotLookedForMeanwhile)
{
    const SniChange& change = GetParam();
    WatchCounts counts;
    const TrayHosts hosts = watchedHosts(counts, statusNotifier, xembed);
    const int& asked = counts.asked;
    const int& sniLive = counts.statusNotifier.live;
    const int& sniMade = counts.statusNotifier.made;
    const int& sniTried = counts.statusNotifier.tried;
    const int& xembedLive = counts.xembed.live;
    const int& xembedMade = counts.xembed.made;
    const std::function<void()>& tell = counts.statusNotifier.tell;
    statusNotifier = true;
    auto area = MakeDesktopNotifyArea(hosts, TrayWaitTimes {10ms, 300ms});
    NOTIFYICONDATA data = entry("CPU Usage: 6 %");
    ASSERT_EQ(area->notifyIcon(NIM_ADD, data), TRUE_);
    ASSERT_EQ(items().size(), 1);
    SniItem* item = items().front();
    EXPECT_EQ(sniLive, 1);
    int before = asked;
    runUntil(200);
    EXPECT_EQ(asked, before) << "hosts looked for while on a watched StatusNotifierItem host";

    statusNotifier = change.statusNotifier;
    xembed = change.xembed;
    ASSERT_TRUE(tell);
    const int tried = sniTried;
    tell();
    // Looked at again from the event loop, not inside the watch's own call.
    EXPECT_EQ(asked, before);
    ASSERT_TRUE(runUntil(2000, [&] { return asked > before; })) << "the hosts not looked at";
    const auto shown = [&change] {
        return change.shown == TrayKind::StatusNotifier ? items().size() == 1 && trays().isEmpty()
                                                        : trays().size() == 1 && items().isEmpty();
    };
    ASSERT_TRUE(runUntil(2000, shown));
    if (change.shown == TrayKind::StatusNotifier) {
        EXPECT_EQ(items().front(), item) << "the item made again";
    }
    if (change.looking) {
        EXPECT_EQ(sniLive, 0);
        before = asked;
        ASSERT_TRUE(runUntil(2000, [&] { return asked > before + 2; })) << "not looked for";
        // The look itself says that the host is not there.
        EXPECT_EQ(sniTried, tried) << "a watch tried for a host that was not found";
        statusNotifier = true;
        ASSERT_TRUE(runUntil(2000, [&] { return sniLive == 1; }));
        EXPECT_EQ(items(), QList<SniItem*> {item});
    }
    // The host there now is watched (a watch that has told is never kept), and the looking
    // stops again.
    // On the tray, the StatusNotifierItem host's coming is watched.
    EXPECT_EQ(sniLive, 1);
    EXPECT_EQ(sniMade, 2);
    EXPECT_EQ(xembedLive, change.shown == TrayKind::XEmbed ? 1 : 0);
    EXPECT_EQ(xembedMade, change.shown == TrayKind::XEmbed ? 1 : 0);
    before = asked;
    runUntil(200);
    EXPECT_EQ(asked, before) << "hosts looked for while on a watched host";
    EXPECT_TRUE(dialogs.boxes.empty());
    ASSERT_EQ(area->notifyIcon(NIM_DELETE, data), TRUE_);
    EXPECT_EQ(sniLive + xembedLive, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SniHostChangeTest,
    ::testing::Values(
        // The watcher restarted, or another took its name, with a host: the same item.
        SniChange {"WatcherBackWithAHost", true, false, TrayKind::StatusNotifier, false},
        SniChange {"HostGoneTrayThere", false, true, TrayKind::XEmbed, false},
        SniChange {"HostGoneNothingElse", false, false, TrayKind::StatusNotifier, true}),
    [](const auto& change) { return std::string(change.param.name); });

// What askStatusNotifierHost answers, waited for in the event loop; none within 3 s: nullopt.
std::optional<bool> hostThere(const QDBusConnection& bus)
{
    std::optional<bool> answer;
    askStatusNotifierHost(bus, [&answer](bool there) { answer = there; });
    runUntil(3000, [&answer] { return answer.has_value(); });
    return answer;
}

// A private session bus with our stand-in StatusNotifierWatcher on it, a host registered.
class StatusNotifierBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        QProcess& daemon = start(QStringLiteral("dbus-daemon"),
                                 {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        m_address = QString::fromUtf8(firstLine(daemon));
        ASSERT_FALSE(m_address.isEmpty()) << "dbus-daemon gave no address";
        m_watcher = startWatcher();
        ASSERT_NE(m_watcher, nullptr);
        m_bus = QDBusConnection::connectToBus(m_address, QStringLiteral("sni-watch-test"));
        ASSERT_TRUE(m_bus.isConnected());
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("sni-watch-test"));
        for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
            (*it)->terminate();
            if (!(*it)->waitForFinished(5000))
                (*it)->kill();
        }
    }

public:
    // A stand-in watcher on the bus, ready; nullptr when it did not start.
    QProcess* startWatcher(const QStringList& arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        QProcess& watcher = start(QStringLiteral(QUORVANE_SNI_WATCHER), arguments, environment);
        return firstLine(watcher) == "ready" ? &watcher : nullptr;
    }

protected:
    QProcess&
    start(const QString& program, const QStringList& arguments,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(program, arguments);
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

    static QByteArray firstLine(QProcess& process)
    {
        QElapsedTimer clock;
        clock.start();
        while (!process.canReadLine() && clock.elapsed() < 5000)
            process.waitForReadyRead(100);
        return process.readLine().trimmed();
    }

    QString m_address;
    QDBusConnection m_bus {QString()};
    QProcess* m_watcher = nullptr;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(StatusNotifierBusTest, AWatchMadeWhenTheHostIsGoneTellsAtOnce)
{
    ASSERT_EQ(hostThere(m_bus), true);
    m_watcher->write("host gone\n");
    ASSERT_TRUE(runUntil(3000, [this] { return hostThere(m_bus) == false; }));
    for (const bool watcherRuns : {true, false}) {
        if (!watcherRuns) {
            m_watcher->terminate();
            ASSERT_TRUE(m_watcher->waitForFinished(5000));
        }
        int told = 0;
        const auto watch = watchStatusNotifierHost(m_bus, true, [&told] { ++told; });
        ASSERT_NE(watch, nullptr);
        EXPECT_EQ(told, 0) << "told inside the call that made it";
        EXPECT_TRUE(runUntil(3000, [&told] { return told == 1; }))
            << "watcher runs " << watcherRuns;
    }
}

// Given time to wait (as at start), a bus that answers in that time is answered inside the
// ask, before the event loop runs: a host there, a watcher with no host, no watcher at all.
TEST_F(StatusNotifierBusTest, GivenTimeToWaitALiveBusIsAnsweredInsideTheAsk)
{
    const auto answeredInside = [this](const char* state, bool there) {
        const auto within = std::chrono::milliseconds(500);
        std::optional<bool> answer;
        int answers = 0;
        askStatusNotifierHost(
            m_bus,
            [&](bool said) {
                answer = said;
                ++answers;
            },
            within);
        EXPECT_EQ(answer, std::optional<bool>(there)) << state;
        // Answered once: nothing more comes from the event loop.
        runUntil(200);
        EXPECT_EQ(answers, 1) << state;
    };
    answeredInside("host there", true);
    m_watcher->write("host gone\n");
    ASSERT_TRUE(runUntil(3000, [this] { return hostThere(m_bus) == false; }));
    answeredInside("host gone", false);
    m_watcher->terminate();
    ASSERT_TRUE(m_watcher->waitForFinished(5000));
    answeredInside("no watcher", false);
}

// While the entries are on an XEmbed tray, a host's coming is watched: a host registering
// with the watcher, or a watcher (with a host) starting; nothing is told while nothing comes.
TEST_F(StatusNotifierBusTest, AWatchForAHostToComeTellsWhenOneDoes)
{
    m_watcher->write("host gone\n");
    ASSERT_TRUE(runUntil(3000, [this] { return hostThere(m_bus) == false; }));
    for (const bool restart : {false, true}) {
        if (restart) {
            m_watcher->terminate();
            ASSERT_TRUE(m_watcher->waitForFinished(5000));
            ASSERT_TRUE(runUntil(3000, [this] { return hostThere(m_bus) == false; }));
        }
        int told = 0;
        const auto watch = watchStatusNotifierHost(m_bus, false, [&told] { ++told; });
        ASSERT_NE(watch, nullptr);
        runUntil(300);
        EXPECT_EQ(told, 0) << "told while no host came";
        if (restart)
            ASSERT_NE(startWatcher(), nullptr);
        else
            m_watcher->write("host back\n");
        EXPECT_TRUE(runUntil(3000, [&told] { return told == 1; })) << "restart " << restart;
    }
}

// A watcher that owns its name and never answers (stopped) is asked without waiting, and
// taken as no host within the answer's time limit; asked again, it holds no call of ours
// back.
TEST_F(StatusNotifierBusTest, AHungWatcherIsNeverWaitedFor)
{
    ASSERT_EQ(hostThere(m_bus), true);
    ASSERT_EQ(::kill(static_cast<pid_t>(m_watcher->processId()), SIGSTOP), 0);
    QElapsedTimer clock;
    clock.start();
    std::optional<bool> answer;
    askStatusNotifierHost(m_bus, [&answer](bool there) { answer = there; });
    EXPECT_LT(clock.elapsed(), 100) << "the ask waited for the watcher";
    EXPECT_FALSE(answer.has_value());
    // The event loop goes on meanwhile: a 50 ms timer keeps its pace.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(50);
    ASSERT_TRUE(runUntil(3000, [&answer] { return answer.has_value(); }));
    EXPECT_EQ(answer, false);
    EXPECT_GE(ticks, clock.elapsed() / 50 - 3) << "the event loop stood still";
    // Given time to wait, the ask waits that long and no longer, and the answer still comes.
    answer.reset();
    clock.restart();
    askStatusNotifierHost(
        m_bus, [&answer](bool there) { answer = there; }, std::chrono::milliseconds(20));
    EXPECT_LT(clock.elapsed(), 100) << "the ask waited past its time";
    EXPECT_FALSE(answer.has_value());
    ASSERT_TRUE(runUntil(3000, [&answer] { return answer.has_value(); }));
    EXPECT_EQ(answer, false);
    // A watch made now is not held up either, and says the host is not to be counted on.
    int told = 0;
    clock.restart();
    const auto watch = watchStatusNotifierHost(m_bus, true, [&told] { ++told; });
    EXPECT_LT(clock.elapsed(), 100) << "making the watch waited for the watcher";
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(runUntil(3000, [&told] { return told == 1; }));
    ::kill(static_cast<pid_t>(m_watcher->processId()), SIGCONT);
}

// A watcher that answers only seconds late and never signals a host's coming (Plasma's, busy
// at log-in, says a host is there from the start): a watch made while it was silent, on no
// host, asks it again until it answers, and then tells.
TEST_F(StatusNotifierBusTest, ASilentWatcherIsAskedAgainUntilItAnswers)
{
    ASSERT_EQ(hostThere(m_bus), true);
    const auto pid = static_cast<pid_t>(m_watcher->processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    int told = 0;
    const auto watch = watchStatusNotifierHost(m_bus, false, [&told] { ++told; });
    ASSERT_NE(watch, nullptr);
    // The first question has gone unanswered.
    runUntil(1500);
    EXPECT_EQ(told, 0) << "told while the watcher said nothing";
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    EXPECT_TRUE(runUntil(5000, [&told] { return told > 0; }))
        << "the host was never noticed: the watcher was not asked again";
    runUntil(300);
    EXPECT_EQ(told, 1);
}

// Ways for the host to go, or for another watcher (that knows no host yet) to take over.
struct HostGoing {
    const char* name;
    std::function<void(StatusNotifierBusTest&, QProcess& watcher)> go;
};

void PrintTo(const HostGoing& going, std::ostream* out) { *out << going.name; }

class HostGoingTest : public StatusNotifierBusTest,
                      public ::testing::WithParamInterface<HostGoing> {};

TEST_P(HostGoingTest, TheWatchTellsOnce)
{
    ASSERT_EQ(hostThere(m_bus), true);
    int told = 0;
    std::unique_ptr<TrayWatch> watch = watchStatusNotifierHost(m_bus, true, [&told] { ++told; });
    ASSERT_NE(watch, nullptr);
    runUntil(300);
    EXPECT_EQ(told, 0) << "told while the host stays";
    GetParam().go(*this, *m_watcher);
    ASSERT_TRUE(runUntil(3000, [&told] { return told > 0; })) << "the host's going missed";
    runUntil(300);
    EXPECT_EQ(told, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HostGoingTest,
    ::testing::Values(HostGoing {"TheWatcherSaysAHostWent",
                                 [](StatusNotifierBusTest&, QProcess& watcher) {
                                     watcher.write("host gone\n");
                                 }},
                      HostGoing {"TheWatcherEnds", [](StatusNotifierBusTest&,
                                                      QProcess& watcher) { watcher.terminate(); }},
                      // The name changes hands without ever being free.
                      HostGoing {"AnotherWatcherTakesItsName",
                                 [](StatusNotifierBusTest& test, QProcess&) {
                                     ASSERT_NE(test.startWatcher({"--replace"}), nullptr);
                                 }}),
    [](const auto& going) { return std::string(going.param.name); });

TEST_F(NotifyAreaHostTest, TheItemNamesItsPictureInAThemeOfEveryPictureTheProgramHolds)
{
    QImage green(16, 16, QImage::Format_ARGB32);
    green.fill(qRgba(0, 0xff, 0, 0xff));
    QImage red = green;
    red.fill(qRgba(0xff, 0, 0, 0xff));
    RegisterIconResource("THEMETESTA", {{green}});
    RegisterIconResource("THEMETESTB", {{red}});
    statusNotifier = true;
    auto area = makeArea();
    NOTIFYICONDATA data = entry("CPU Usage: 2 %");
    data.uFlags |= NIF_ICON;
    data.hIcon = LoadIconA(HInstance, "THEMETESTA");
    ASSERT_EQ(area->notifyIcon(NIM_ADD, data), TRUE_);
    ASSERT_EQ(items().size(), 1);
    const SniItem& item = *items().front();
    ASSERT_TRUE(runUntil(10000, [&] { return !item.iconThemePath().isEmpty(); }));
    const QString theme = item.iconThemePath();
    EXPECT_EQ(item.iconName(), sniIconName(QStringLiteral("THEMETESTA")));
    // The picture not shown yet is there already: hosts read the theme once.
    const QString other = sniIconName(QStringLiteral("THEMETESTB"));
    const QImage file(theme + QStringLiteral("/hicolor/22x22/gauge/") + other + ".png");
    EXPECT_EQ(file.size(), QSize(22, 22));
    EXPECT_EQ(file.pixel(11, 11), qRgba(0xff, 0, 0, 0xff));

    data.uFlags = NIF_ICON;
    data.hIcon = LoadIconA(HInstance, "THEMETESTB");
    ASSERT_EQ(area->notifyIcon(NIM_MODIFY, data), TRUE_);
    EXPECT_EQ(item.iconName(), other);
    EXPECT_EQ(item.iconThemePath(), theme);
    ASSERT_EQ(area->notifyIcon(NIM_DELETE, data), TRUE_);
    EXPECT_FALSE(QFileInfo::exists(theme)) << "the theme outlived the entry";
}

TEST_F(NotifyAreaHostTest, NoNoticeOnceTheEntryIsGone)
{
    auto area = makeArea();
    NOTIFYICONDATA data = entry("CPU Usage: 1 %");
    ASSERT_EQ(area->notifyIcon(NIM_ADD, data), TRUE_);
    ASSERT_EQ(area->notifyIcon(NIM_DELETE, data), TRUE_);
    runUntil(600);
    EXPECT_TRUE(dialogs.boxes.empty());
}

} // namespace
