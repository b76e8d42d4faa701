// TTrayIcon against a recording notification area: which shell calls each property change
// makes, the record they carry, and how the hidden window routes the shell's callbacks.

#include "components/TrayIcon.h"
#include "support/FakeBackends.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

using namespace platform;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Every test gets fresh fakes and a fresh, inactive tray icon. The tray is declared last, so it is
// built after the fakes and destroyed before them: its destructor may still send a delete to the
// notification area.
class TrayIconTest : public ::testing::Test {
protected:
    // Delivers the messages the component posted to itself.
    static void runLoop() { QCoreApplication::sendPostedEvents(); }

    FakeBackends fakes;
    FakeNotifyArea& shell = fakes.notifyArea;
    FakeWindowing& windowing = fakes.windowing;
    std::unique_ptr<TTrayIcon> tray = std::make_unique<TTrayIcon>();
};

TEST_F(TrayIconTest, ActivatingAddsOnceWithTheWholeRecord)
{
    // The second call finds the entry already active and must send nothing.
    tray->SetActive(true);
    tray->SetActive(true);
    ASSERT_THAT(shell.sequence(), ElementsAre("add"));
    const NOTIFYICONDATA& d = shell.calls[0].data;
    EXPECT_EQ(d.cbSize, 88u);
    EXPECT_EQ(d.hWnd, tray->WindowHandle());
    EXPECT_NE(d.hWnd, 0u);
    EXPECT_EQ(d.uID, 0u);
    EXPECT_EQ(d.uFlags, 7u);
    // The shell sends its mouse reports to the hidden window under this message number, and the
    // callback tests below send 1025 for the same reason.
    EXPECT_EQ(d.uCallbackMessage, 1025u);
    EXPECT_EQ(d.hIcon, 0u);
    EXPECT_EQ(shell.calls[0].tip(), "");
}

TEST_F(TrayIconTest, DeactivatingOnlyAnActiveEntryDeletesIt)
{
    tray->SetActive(false);
    EXPECT_THAT(shell.calls, IsEmpty());
    tray->SetActive(true);
    tray->SetActive(false);
    tray->SetActive(false);
    EXPECT_THAT(shell.sequence(), ElementsAre("add", "delete"));
}

TEST_F(TrayIconTest, AddWithoutTooltipPostsExactlyOneRefreshThatSendsTheCurrentTooltip)
{
    tray->SetActive(true);
    EXPECT_THAT(shell.sequence(), ElementsAre("add")); // deferred, not at once
    // Changing the image in place sends nothing by itself. The tooltip assignment below sends the
    // first modify at once, and the posted refresh becomes the second when the loop runs. A second
    // run of the loop adds no more, so only one refresh was posted.
    tray->Icon()->SetHandle(7);
    tray->SetToolTip("CPU Usage: 37 %");
    runLoop();
    runLoop();
    ASSERT_THAT(shell.sequence(), ElementsAre("add", "modify", "modify"));
    // Call 2 is the posted refresh. It carries the tooltip and image as they are when it is
    // delivered, not the empty ones from the time it was posted.
    EXPECT_EQ(shell.calls[2].tip(), "CPU Usage: 37 %");
    EXPECT_EQ(shell.calls[2].data.hIcon, 7u);
}

TEST_F(TrayIconTest, AddWithTooltipPostsNoRefresh)
{
    tray->SetToolTip("ready");
    tray->SetActive(true);
    runLoop();
    ASSERT_THAT(shell.sequence(), ElementsAre("add"));
    EXPECT_EQ(shell.calls[0].tip(), "ready");
}

TEST_F(TrayIconTest, FailedAddStillRefreshesAndStaysActive)
{
    // The shell now answers every call with failure. The component must not take that as a reason
    // to become inactive or to drop the refresh.
    shell.result = FALSE_;
    tray->SetActive(true);
    runLoop();
    EXPECT_TRUE(tray->Active());
    EXPECT_THAT(shell.sequence(), ElementsAre("add", "modify"));
}

TEST_F(TrayIconTest, EveryTooltipAssignmentModifiesOnlyWhileActive)
{
    tray->SetToolTip("same");
    tray->SetToolTip("same");
    EXPECT_THAT(shell.calls, IsEmpty());
    tray->SetActive(true);
    // The text is not compared with the old one: assigning the same tooltip twice sends two
    // modifies. Skipping equal texts would also hold back an image changed in place, which travels
    // with the next tooltip assignment.
    tray->SetToolTip("same");
    tray->SetToolTip("same");
    EXPECT_THAT(shell.sequence(), ElementsAre("add", "modify", "modify"));
}

TEST_F(TrayIconTest, TooltipKeepsAtMost62Characters)
{
    const std::string sixtyTwo(62, 'a');
    const struct {
        std::string given;
        std::string kept;
    } cases[] = {{sixtyTwo, sixtyTwo},
                 {sixtyTwo + "b", sixtyTwo},
                 {std::string(200, 'c'), std::string(62, 'c')},
                 {"", ""}};
    tray->SetActive(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.size());
        tray->SetToolTip(c.given);
        EXPECT_EQ(tray->ToolTip(), c.kept);
        EXPECT_EQ(shell.calls.back().tip(), c.kept);
        // The terminator follows the kept text directly: at index 62 for the longest one and at
        // index 0 for the empty one.
        EXPECT_EQ(shell.calls.back().data.szTip[c.kept.size()], '\0');
    }
}

TEST_F(TrayIconTest, InPlaceImageChangeShowsOnlyWithTheNextTooltip)
{
    tray->SetToolTip("CPU Usage: 1 %");
    tray->SetActive(true);
    tray->Icon()->SetHandle(11);
    EXPECT_THAT(shell.sequence(), ElementsAre("add")); // the image alone sends nothing
    tray->SetToolTip("CPU Usage: 2 %");
    ASSERT_EQ(shell.calls.size(), 2u);
    // The record is filled anew for each modify, so the image set before this tooltip goes out
    // with it.
    EXPECT_EQ(shell.calls[1].data.hIcon, 11u);
    EXPECT_EQ(shell.calls[1].tip(), "CPU Usage: 2 %");

    // Changed after the tooltip: the old image stays until the next refresh.
    tray->Icon()->SetHandle(12);
    EXPECT_EQ(shell.calls.size(), 2u);
    tray->SetToolTip("CPU Usage: 3 %");
    EXPECT_EQ(shell.calls.back().data.hIcon, 12u);
}

TEST_F(TrayIconTest, AssigningAnotherIconCopiesItsImageAndRefreshes)
{
    tray->SetActive(true);
    // Assigning the component's own icon to itself must change nothing and send nothing.
    tray->SetIcon(tray->Icon());
    EXPECT_THAT(shell.sequence(), ElementsAre("add"));

    TIcon other;
    other.SetHandle(21);
    tray->SetIcon(&other);
    // The loop has not run, so this modify comes straight from SetIcon and is not the refresh that
    // the add posted.
    ASSERT_THAT(shell.sequence(), ElementsAre("add", "modify"));
    EXPECT_EQ(shell.calls[1].data.hIcon, 21u);
    other.SetHandle(22); // a copy, not a reference
    EXPECT_EQ(tray->Icon()->Handle(), 21u);
}

TEST_F(TrayIconTest, ChangesWhileInactiveReachTheNextAdd)
{
    TIcon other;
    other.SetHandle(5);
    tray->SetIcon(&other);
    tray->SetToolTip("later");
    EXPECT_THAT(shell.calls, IsEmpty());
    tray->SetActive(true);
    ASSERT_THAT(shell.sequence(), ElementsAre("add"));
    EXPECT_EQ(shell.calls[0].data.hIcon, 5u);
    EXPECT_EQ(shell.calls[0].tip(), "later");
}

TEST_F(TrayIconTest, DestroyingRemovesOnlyAnActiveEntryWithTheLastFilledRecord)
{
    tray->SetToolTip("shown");
    tray->SetActive(true);
    tray->Icon()->SetHandle(9); // in place: not in the record yet
    // Saved now because the tray no longer exists when the delete call is checked.
    const HWND window = tray->WindowHandle();
    tray.reset();
    ASSERT_THAT(shell.sequence(), ElementsAre("add", "delete"));
    EXPECT_EQ(shell.calls[1].data.hWnd, window);
    // The delete reuses the record filled by the add, when the handle was still 0, so the 9 set
    // later does not appear.
    EXPECT_EQ(shell.calls[1].data.hIcon, 0u);
    EXPECT_EQ(shell.calls[1].tip(), "shown");
    EXPECT_FALSE(isMessageWindow(window)); // the hidden window is gone too

    // Clears the first tray's calls, so that any call found below can only come from the one that
    // was never active.
    shell.calls.clear();
    auto inactive = std::make_unique<TTrayIcon>();
    inactive.reset();
    EXPECT_THAT(shell.calls, IsEmpty());
}

TEST_F(TrayIconTest, ShowDesigningIsIgnoredAtRunTime)
{
    tray->SetShowDesigning(true);
    EXPECT_FALSE(tray->ShowDesigning());
    EXPECT_THAT(shell.calls, IsEmpty());
}

TEST_F(TrayIconTest, MouseCallbacksRaiseTheirEvents)
{
    std::vector<std::string> events;
    // A wrong sender adds "?" to the list, so the one comparison at the end checks the order, the
    // number and the sender of the events.
    tray->OnClick = [&](TComponent* s) { events.push_back(s == tray.get() ? "click" : "?"); };
    tray->OnDblClick = [&](TComponent* s) { events.push_back(s == tray.get() ? "dbl" : "?"); };
    // A double-click as the shell reports it, then messages the component ignores.
    for (LPARAM mouse : {514, 515, 514, 512, 513, 516, 519, 520})
        EXPECT_EQ(SendMessageA(tray->WindowHandle(), 1025, 0, mouse), 0);
    // 514 raises a click and 515 a double-click, so the first three messages give click, dbl,
    // click. The other five add nothing.
    EXPECT_THAT(events, ElementsAre("click", "dbl", "click"));
}

TEST_F(TrayIconTest, RightReleaseWithoutMenuRaisesOnlyOnRightClickAtTheCursor)
{
    // The message carries no position, so the coordinates in the event have to come from asking
    // for the cursor.
    windowing.cursor = {640, 470};
    std::vector<std::string> events;
    tray->OnRightClick = [&](TComponent* s, TMouseButton b, TShiftState shift, int x, int y) {
        EXPECT_EQ(s, tray.get());
        EXPECT_EQ(b, TMouseButton::mbRight);
        EXPECT_EQ(shift, 0u);
        events.push_back(std::to_string(x) + "," + std::to_string(y));
    };
    SendMessageA(tray->WindowHandle(), 1025, 0, 517);
    EXPECT_THAT(events, ElementsAre("640,470"));
    ASSERT_EQ(windowing.calls.size(), 1u);
    // This is the only windowing call allowed here.
    EXPECT_EQ(windowing.calls[0].name, "GetCursorPos"); // no foreground change without a menu
}

TEST_F(TrayIconTest, OtherMessagesGoToTheDefaultProcedureAndReturnItsResult)
{
    windowing.defWindowProcResult = 42;
    EXPECT_EQ(SendMessageA(tray->WindowHandle(), 0x0010, 3, 4), 42);
    ASSERT_EQ(windowing.calls.size(), 1u);
    EXPECT_EQ(windowing.calls[0].name, "DefWindowProcA");
    EXPECT_EQ(windowing.calls[0].window, tray->WindowHandle());
    EXPECT_EQ(windowing.calls[0].a, 0x0010);
    // The fake records the two parameters as one sum, 3 + 4 = 7, which shows that both were passed
    // on.
    EXPECT_EQ(windowing.calls[0].b, 7); // wParam + lParam

    // Its own two messages never reach it and answer 0.
    windowing.calls.clear();
    // The default procedure would still answer 42, so a result of 0 also shows that the component
    // answered by itself.
    EXPECT_EQ(SendMessageA(tray->WindowHandle(), 1025, 0, 1), 0);
    EXPECT_EQ(SendMessageA(tray->WindowHandle(), 1026, 0, 0), 0);
    EXPECT_THAT(windowing.calls, IsEmpty());
}

TEST_F(TrayIconTest, RefreshMessageReappliesTheTooltip)
{
    tray->SetToolTip("CPU Usage: 5 %");
    tray->SetActive(true);
    // SendMessageA delivers at once, without the loop. The tooltip was set before the add, so no
    // refresh was posted and the single modify comes from this message.
    SendMessageA(tray->WindowHandle(), 1026, 0, 0);
    ASSERT_THAT(shell.sequence(), ElementsAre("add", "modify"));
    EXPECT_EQ(shell.calls[1].tip(), "CPU Usage: 5 %");
}

} // namespace
