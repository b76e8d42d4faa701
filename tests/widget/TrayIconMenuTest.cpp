// The tray icon's right-click: the program's menu opens at the cursor after the application
// is brought forward, and OnRightClick follows only once the menu has closed.

#include "components/TrayIcon.h"
#include "platform/forms/Application.h"
#include "platform/forms/Menus.h"
#include "support/FakeBackends.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <string>
#include <vector>

using namespace platform;
using ::testing::ElementsAre;

namespace {

class TrayIconMenuTest : public ::testing::Test {
protected:
    TrayIconMenuTest() { Application = &app; }
    ~TrayIconMenuTest() override { Application = nullptr; }

    FakeBackends fakes;
    FakeNotifyArea& shell = fakes.notifyArea;
    FakeWindowing& windowing = fakes.windowing;
    TApplication app {"/usr/bin/quorvane"};
    TTrayIcon tray;
    TPopupMenu menu;
    TMenuItem item {&menu};
};

TEST_F(TrayIconMenuTest, MenuOpensAtTheCursorAndOnRightClickFollowsItsClose)
{
    item.SetCaption("&About");
    menu.Add(&item);
    tray.SetPopupMenu(&menu);
    windowing.cursor = {300, 200};

    std::vector<std::string> events;
    QPoint shownAt;
    // Reads the menu while it is open, then closes it, as a user pressing Esc would.
    QTimer::singleShot(50, [&] {
        events.push_back(menu.menu()->isVisible() ? "menu open" : "menu not open");
        shownAt = menu.menu()->pos();
        windowing.cursor = {1, 1}; // moved while the menu was open
        menu.menu()->close();
    });
    tray.OnRightClick = [&](TComponent*, TMouseButton, TShiftState, int x, int y) {
        events.push_back("right click " + std::to_string(x) + "," + std::to_string(y));
    };

    SendMessageA(tray.WindowHandle(), TTrayIcon::WM_TRAYNOTIFY, 0, WM_RBUTTONUP);

    EXPECT_THAT(events, ElementsAre("menu open", "right click 300,200"));
    EXPECT_EQ(shownAt, QPoint(300, 200));
    ASSERT_GE(windowing.calls.size(), 2u);
    EXPECT_EQ(windowing.calls[0].name, "GetCursorPos");
    EXPECT_EQ(windowing.calls[1].name, "SetForegroundWindow");
    EXPECT_EQ(windowing.calls[1].window, app.Handle());
}

// A right-click that arrives while the menu is open (a host's ContextMenu, dispatched inside
// the menu's loop) opens no second menu loop: the first would never return once the menu
// closes.
TEST_F(TrayIconMenuTest, ARightClickWhileTheMenuIsOpenStartsNoSecondMenuLoop)
{
    item.SetCaption("&About");
    menu.Add(&item);
    tray.SetPopupMenu(&menu);

    std::vector<std::string> events;
    // WORKAROUND: a nested menu loop is left running for good; end every loop so that the
    // test reports it instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        events.push_back("stuck");
        QCoreApplication::exit(1);
    });
    QTimer::singleShot(50, &watchdog, [&] {
        SendMessageA(tray.WindowHandle(), TTrayIcon::WM_TRAYNOTIFY, 0, WM_RBUTTONUP);
        events.push_back(menu.menu()->isVisible() ? "second click returned, menu open"
                                                  : "second click returned, menu closed");
        menu.menu()->close();
    });
    QTimer::singleShot(100, &watchdog, [&] {
        if (menu.menu()->isVisible())
            menu.menu()->close();
        watchdog.start(1000);
    });

    SendMessageA(tray.WindowHandle(), TTrayIcon::WM_TRAYNOTIFY, 0, WM_RBUTTONUP);
    watchdog.stop();
    events.push_back("first click returned");

    EXPECT_THAT(events, ElementsAre("second click returned, menu open", "first click returned"));
    EXPECT_FALSE(menu.menu()->isVisible());
}

TEST_F(TrayIconMenuTest, TheMenuIsNamedForTheEntryAndForgottenWithIt)
{
    tray.SetPopupMenu(&menu);
    ASSERT_EQ(shell.menus.size(), 1u);
    EXPECT_EQ(shell.menus[0].window, tray.WindowHandle());
    EXPECT_EQ(shell.menus[0].id, 0u);
    EXPECT_EQ(shell.menus[0].menu, &menu);
    HWND window = 0;
    {
        TTrayIcon other;
        other.SetPopupMenu(&menu);
        window = other.WindowHandle();
        shell.menus.clear();
    }
    // Destroyed: the shell must not keep a menu for a window that is gone.
    ASSERT_EQ(shell.menus.size(), 1u);
    EXPECT_EQ(shell.menus[0].window, window);
    EXPECT_EQ(shell.menus[0].menu, nullptr);
}

} // namespace
