// The stand-in base: error report, checked arithmetic, timer, message windows.

#include "platform/api/Windows.h"
#include "platform/base/Checked.h"
#include "platform/base/Dispatch.h"
#include "platform/forms/Application.h"
#include "platform/forms/Timer.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <climits>

using namespace platform;

namespace {

// Shared ground for the tests that need an application object. The fake dialogs are declared first
// because the backend holder refers to them, so they are built before it and outlive it. An error
// that leaves a dispatch call then lands in dialogs.boxes, where a test can read its text, caption
// and owner.
struct AppFixture : ::testing::Test {
    FakeDialogs dialogs;
    ScopedBackend<IDialogs> dialogsBackend {dialogs};
    TApplication app {"/usr/bin/quorvane"};
    AppFixture() { Application = &app; }
};

TEST(DefaultTitle, FileNameUpToTheFirstDotCapitalised)
{
    EXPECT_EQ(TApplication::DefaultTitle("/usr/bin/quorvane"), "Quorvane");
    EXPECT_EQ(TApplication::DefaultTitle("/x/QUORVANE.EXE"), "Quorvane");
    EXPECT_EQ(TApplication::DefaultTitle("a.EXE.BAK"), "A");
    // The dot in the directory part does not cut the name. Letters after the first come out in
    // lower case.
    EXPECT_EQ(TApplication::DefaultTitle("/x/my.dir/qUorVane"), "Quorvane");
    EXPECT_EQ(TApplication::DefaultTitle(""), "");
}

// Qt's StatusNotifierItem takes its Title from the application name.
TEST(ApplicationName, FollowsTheApplicationTitle)
{
    // The application name is shared by the whole process, so it is kept here and put back for the
    // tests that follow.
    const QString before = QCoreApplication::applicationName();
    {
        TApplication app {"/usr/bin/quorvane"};
        EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "Quorvane");
        app.SetTitle("CPU Meter");
        EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "CPU Meter");
    }
    QCoreApplication::setApplicationName(before);
}

TEST_F(AppFixture, AnEscapingErrorIsReportedOnceWithAFullStopAndTheProgramGoesOn)
{
    app.SetTitle("Quorvane");
    bool after = false;
    dispatch([] { throw Exception("Unable to write to QUORVANE.INI"); });
    // The second call shows that dispatch took the exception in and did not pass it on to its
    // caller.
    dispatch([&] { after = true; });
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Unable to write to QUORVANE.INI.");
    EXPECT_EQ(dialogs.boxes[0].caption, "Quorvane");
    EXPECT_EQ(dialogs.boxes[0].owner, app.Handle());
    EXPECT_TRUE(after);
    EXPECT_FALSE(app.Terminated());
}

// While a report's box is open, errors arrive through its message loop: each runs the
// script's next step inside the box.
class ReentrantDialogs final : public IDialogs {
public:
    int messageBox(HWND, const std::string& text, const std::string&, UINT) override
    {
        texts.push_back(text);
        // The text is stored before this check, so boxes opened by the nested errors see a size of
        // two or more and do not start the script again.
        if (texts.size() == 1)
            for (const char* message : duringFirst)
                dispatch([message] { throw Exception(message); });
        return IDOK;
    }
    std::vector<const char*> duringFirst;
    std::vector<std::string> texts;
};

TEST_F(AppFixture, ErrorsDuringAnOpenReportWaitTheirTurnAndRepeatsOfTheOpenOneAreDropped)
{
    ReentrantDialogs reentrant;
    // A failing fast tick repeats the open message; a failed save and a refused close are
    // other errors that must not look like success.
    reentrant.duringFirst = {"tick failed", "tick failed",   "write failed",
                             "tick failed", "close refused", "write failed"};
    ScopedBackend<IDialogs> backend(reentrant);
    dispatch([] { throw Exception("tick failed"); });
    // Seven errors give three boxes: the three nested "tick failed" match the open box, and the
    // second "write failed" matches one already waiting.
    EXPECT_EQ(reentrant.texts,
              (std::vector<std::string> {"tick failed.", "write failed.", "close refused."}));
    dispatch([] { throw Exception("tick failed"); });
    EXPECT_EQ(reentrant.texts.size(), 4u) << "once closed, the same error is reported again";
}

TEST_F(AppFixture, CheckedArithmeticRaisesTheIntegerOverflowError)
{
    EXPECT_EQ(checked::mul(65, 63), 4095);
    EXPECT_EQ(checked::div(-1, 2), 0) << "truncates toward zero";
    EXPECT_EQ(checked::div(-5, 2), -2);
    EXPECT_THROW(checked::add(INT32_MAX, 1), EIntOverflow);
    EXPECT_THROW(checked::sub(INT32_MIN, 1), EIntOverflow);
    // 65536 * 32768 is 2147483648, one more than INT32_MAX.
    EXPECT_THROW(checked::mul(65536, 32768), EIntOverflow);
    // The quotient would be 2147483648, which has no 32-bit form; a plain C++ division would be
    // undefined here.
    EXPECT_THROW(checked::div(INT32_MIN, -1), EIntOverflow);
    dispatch([] { checked::mul(INT32_MAX, 2); });
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Integer overflow.");
}

TEST(TTimer, AnIntervalChangeRestartsTheTimerAndTheSameIntervalDoesNot)
{
    TTimer timer;
    timer.SetInterval(10000);
    ASSERT_TRUE(timer.Running());
    QThread::msleep(300);
    timer.SetInterval(10000);
    // After the 300 ms sleep about 9700 ms are left. A restart would show nearly 10000, so the
    // limit of 9800 tells the two apart.
    EXPECT_LE(timer.RemainingTime(), 9800) << "same interval: not restarted";
    timer.SetInterval(20000);
    EXPECT_GT(timer.RemainingTime(), 19500) << "new interval: restarted from now";
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Running());
}

TEST(MessageWindows, PostedMessagesArriveLaterAndUnknownOnesGoToTheDefaultProcedure)
{
    FakeWindowing windowing;
    windowing.defWindowProcResult = 42;
    ScopedBackend<IWindowing> backend(windowing);
    std::vector<UINT> received;
    // The handler captures this variable by reference and reads it when message 99 arrives, by
    // which time the assignment below has filled it.
    HWND hwnd = 0;
    hwnd = AllocateHWnd([&](TMessage& m) {
        received.push_back(m.Msg);
        if (m.Msg == 99)
            m.Result = DefWindowProcA(hwnd, m.Msg, m.WParam, m.LParam);
    });
    ASSERT_TRUE(isMessageWindow(hwnd));
    EXPECT_EQ(PostMessageA(hwnd, 1026, 0, 0), TRUE_);
    EXPECT_TRUE(received.empty()) << "not delivered on the spot";
    // A posted message waits in the event queue until this call runs it.
    QCoreApplication::processEvents();
    EXPECT_EQ(received, std::vector<UINT> {1026});
    // Sending runs the handler before returning. The 42 set on the fake travels through
    // DefWindowProcA into m.Result and back to the caller.
    EXPECT_EQ(SendMessageA(hwnd, 99, 1, 2), 42);
    DeallocateHWnd(hwnd);
    // A handle that has been given back no longer accepts messages, and the post reports that.
    EXPECT_EQ(PostMessageA(hwnd, 1026, 0, 0), FALSE_);
}

} // namespace
