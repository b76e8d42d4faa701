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
#include "platform/linux/SniItem.h"
#include "support/EventLoop.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>

#include <cstring>
#include <ostream>
#include <string>

using namespace platform;
using namespace std::chrono_literals;

namespace {

QList<QSystemTrayIcon*> trays()
{
    return qApp->findChildren<QSystemTrayIcon*>(Qt::FindDirectChildrenOnly);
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
        hosts.xembed = [this] { return xembed; };
        hosts.statusNotifier = [this] { return statusNotifier; };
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
        QSystemTrayIcon* tray = trays().front();
        EXPECT_TRUE(tray->isVisible());
        EXPECT_EQ(tray->toolTip(), QStringLiteral("CPU Usage: 5 %"));
        // On XEmbed the program opens its own menu at the cursor.
        EXPECT_EQ(tray->contextMenu(), nullptr);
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

TEST_F(NotifyAreaHostTest, AHostOfTheOtherKindTakesOverWhenTheCurrentOneIsGone)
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
        {true, true, false, true},   // it comes back: the tray stays while it is there
        {true, false, true, false},  // the tray goes: the item again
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

TEST_F(NotifyAreaHostTest, AnXEmbedTrayThatSaysWhenItGoesIsNotLookedForMeanwhile)
{
    int asked = 0;
    int live = 0;
    int made = 0;
    std::function<void()> tell;
    TrayHosts hosts;
    hosts.xembed = [&] { return ++asked, xembed; };
    hosts.statusNotifier = [&] { return ++asked, statusNotifier; };
    hosts.watchXembed = [&](std::function<void()> changed) -> std::unique_ptr<TrayWatch> {
        if (!xembed)
            return nullptr;
        ++made;
        tell = std::move(changed);
        return std::make_unique<FakeTrayWatch>(live);
    };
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
    QSystemTrayIcon* tray = trays().front();
    tell();
    ASSERT_TRUE(runUntil(2000, [&] { return made == 2; }));
    EXPECT_EQ(live, 1);
    EXPECT_EQ(trays(), QList<QSystemTrayIcon*> {tray});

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
    const QString theme = item.iconThemePath();
    ASSERT_FALSE(theme.isEmpty());
    EXPECT_EQ(item.iconName(), sniIconName(QStringLiteral("THEMETESTA")));
    // The picture not shown yet is there already: hosts read the theme once.
    const QString other = sniIconName(QStringLiteral("THEMETESTB"));
    const QImage file(theme + QStringLiteral("/hicolor/22x22/apps/") + other + ".png");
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
