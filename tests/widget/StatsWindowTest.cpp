// TForm2, the statistics window: creation, placement from the settings file, the task-bar
// button, closing, and the CPU Statistics command.

#include "app/Graphic.h"
#include "app/Main.h"
#include "platform/base/Exceptions.h"
#include "platform/forms/Application.h"
#include "platform/forms/ScreenPlacement.h"
#include "support/FakeBackends.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

class StatsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application = &application;
        FirstResizePending = true;
        form1 = std::make_unique<TForm1>();
        Form1 = form1.get();
        Form1->GraphBackColor = 0x00FF00;
        Form1->GraphMid = 32;
    }

    void TearDown() override
    {
        form2.reset();
        form1.reset();
        Application = nullptr;
        FirstResizePending = true;
    }

    void create(const std::optional<std::string>& ini = std::nullopt)
    {
        if (ini)
            profile.files["QUORVANE.INI"] = *ini;
        form2 = std::make_unique<TForm2>();
        Form2 = form2.get();
        windowing.calls.clear();
        Form2->FormCreate(Form2);
    }

    // ShowWindow commands given to the application window (the task-bar button).
    std::vector<long long> buttonCommands() const
    {
        std::vector<long long> out;
        for (const auto& c : windowing.calls)
            if (c.name == "ShowWindow" && c.window == application.Handle())
                out.push_back(c.a);
        return out;
    }

    std::vector<std::string> callNames() const
    {
        std::vector<std::string> out;
        for (const auto& c : windowing.calls)
            if (c.name != "GetSystemMetrics")
                out.push_back(c.name);
        return out;
    }

    FakeBackends fakes;
    FakeWindowing& windowing = fakes.windowing;
    FakePrivateProfile& profile = fakes.profile;
    TApplication application {"/usr/bin/quorvane"};
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
};

TEST_F(StatsWindow, FormDataAsDesigned)
{
    form2 = std::make_unique<TForm2>();
    EXPECT_EQ(form2->Caption(), "Form2");
    EXPECT_EQ(form2->Left(), 237);
    EXPECT_EQ(form2->Top(), 195);
    EXPECT_EQ(form2->Width(), 408);
    EXPECT_EQ(form2->Height(), 107);
    EXPECT_EQ(form2->Panel1->geometry(), QRect(0, 0, form2->ClientWidth(), form2->ClientHeight()));
    EXPECT_EQ(form2->Image1->geometry(), QRect(1, 1, 398, 73));
    EXPECT_EQ(form2->BorderStyle(), TFormBorderStyle::bsSizeToolWin);
    EXPECT_FALSE(form2->isVisible());
    EXPECT_TRUE(FirstResizePending) << "loading the form data runs no handler";
}

TEST_F(StatsWindow, NoDesktopKeysCentresByTheDesignedSizeThenAppliesTheClientSize)
{
    struct Screen {
        int w, h, top, left;
    };
    // Screens at least as wide as the test platform's is tall, so the realisation at
    // top = screen width really is off screen.
    for (const Screen s : {Screen {800, 600, 246, 196}, Screen {1024, 768, 330, 308}}) {
        SCOPED_TRACE(s.w);
        windowing.screenWidth = s.w;
        windowing.screenHeight = s.h;
        FirstResizePending = true;
        Form1->GraphMid = 99;
        create();
        EXPECT_EQ(Form2->Top(), s.top);
        EXPECT_EQ(Form2->Left(), s.left);
        EXPECT_EQ(Form2->ClientWidth(), 364);
        EXPECT_EQ(Form2->ClientHeight(), 67);
        EXPECT_EQ(Form2->Image1->geometry(), QRect(1, 1, 362, 65));
        EXPECT_EQ(Form1->GraphMid, 32);
        EXPECT_EQ(Form1->SpanText, "181");
        EXPECT_FALSE(Form2->isVisible());
        EXPECT_FALSE(FirstResizePending);
        // Never a button after creation; the off-screen show gave none at all.
        EXPECT_EQ(buttonCommands(), (std::vector<long long> {SW_HIDE}));
        // The size changes cleared the chart to the background, without grid lines.
        ASSERT_TRUE(Form2->Image1->HasBitmap());
        EXPECT_EQ(Form2->Image1->Canvas().Pixel(0, 32), 0x00FF00);
        EXPECT_EQ(Form2->Caption(), "Form2");
        form2.reset();
    }
    EXPECT_EQ(profile.keysOf("read"),
              (std::vector<std::string> {"Desktop/Top", "Desktop/Left", "Desktop/Height",
                                         "Desktop/Width", "Desktop/Top", "Desktop/Left",
                                         "Desktop/Height", "Desktop/Width"}));
}

TEST_F(StatsWindow, StoredGeometryIsUsedAsItIs)
{
    create("[Desktop]\nTop=-50\nLeft=5000\nHeight=102\nWidth=500\n");
    EXPECT_EQ(Form2->Top(), -50);
    EXPECT_EQ(Form2->Left(), 5000);
    EXPECT_EQ(Form2->ClientHeight(), 102);
    EXPECT_EQ(Form2->ClientWidth(), 500);
    EXPECT_EQ(Form1->GraphMid, 50);
    EXPECT_EQ(Form1->SpanText, "249"); // 498 x 500 div 1000
}

// A hand-edited or foreign size: the window is never larger than the desktop (a huge
// surface would take gigabytes or fail), and closing saves the size it really had.
TEST_F(StatsWindow, AStoredSizeBeyondTheDesktopIsCutToItAndSavedAsItWas)
{
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    create("[Desktop]\nTop=0\nLeft=0\nHeight=100000\nWidth=100000\n");
    EXPECT_EQ(Form2->Width(), desktop.width());
    EXPECT_EQ(Form2->Height(), desktop.height());
    EXPECT_LT(Form2->Image1->Width(), desktop.width());

    Form1->CPUStatistics1Click(nullptr);
    profile.calls.clear();
    Form2->Close();
    ASSERT_EQ(profile.calls.size(), 4u);
    EXPECT_EQ(profile.calls[2].value, std::to_string(Form2->ClientHeight()));
    EXPECT_EQ(profile.calls[3].value, std::to_string(Form2->ClientWidth()));
    EXPECT_LT(Form2->ClientWidth(), desktop.width());
}

// Nor can the user drag it larger: the window tells the window manager its largest size,
// the desktop less the frame, so that 20000 x 20000 asked for stays the desktop (a window
// that large took gigabytes in the program and in the X server). Shrunk again, the chart's
// surface follows it down at the next sample and holds no more than the new size.
TEST_F(StatsWindow, ResizingStopsAtTheDesktopAndTheSurfaceFollowsBackDown)
{
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    create("[Desktop]\nTop=0\nLeft=0\n");
    Form1->CPUStatistics1Click(nullptr);
    ASSERT_TRUE(Form2->isVisible());
    const QSize frame(Form2->Width() - Form2->ClientWidth(),
                      Form2->Height() - Form2->ClientHeight());
    ASSERT_NE(Form2->windowHandle(), nullptr);
    EXPECT_EQ(Form2->windowHandle()->maximumSize(), desktop - frame)
        << "the size hint the window manager reads";

    Form2->resize(20000, 20000);
    EXPECT_EQ(QSize(Form2->Width(), Form2->Height()), desktop);
    Form1->UpdateGraph();
    EXPECT_EQ(Form2->Image1->Bitmap().Image().size(), desktop - frame);

    Form2->resize(300, 100);
    Form1->UpdateGraph();
    const QImage& pixels = Form2->Image1->Bitmap().Image();
    EXPECT_EQ(pixels.size(), QSize(300, 100));
    EXPECT_LT(pixels.sizeInBytes(), qsizetype {2} * 300 * 100 * 4) << "the large surface let go";
    Form2->Hide();
}

// A stored place off every screen (a monitor since unplugged) or an empty stored size would
// leave the window where nobody can reach it: shown to the user, it comes onto the screen.
// The realisation at start-up stays out of sight, and a place on the screen stays as it is.
TEST_F(StatsWindow, ShownToTheUserItIsWithinReachOnTheScreen)
{
    struct Case {
        const char* name;
        const char* ini;
        bool atStartUp;
        QSize client;
    };
    // An empty side gets the least size that can be seen and grabbed.
    const int least = kReachableExtent;
    const Case cases[] = {
        {"past the right edge, tray command", "[Desktop]\nTop=100\nLeft=5000\n", false, {364, 67}},
        {"past the right edge, shown at start-up",
         "[Desktop]\nTop=100\nLeft=5000\n",
         true,
         {364, 67}},
        {"far above and left", "[Desktop]\nTop=-4000\nLeft=-4000\n", false, {364, 67}},
        {"empty client size",
         "[Desktop]\nTop=100\nLeft=100\nWidth=0\nHeight=-5\n",
         false,
         {least, least}},
        {"no width, off the screen",
         "[Desktop]\nTop=9000\nLeft=100\nWidth=-1\n",
         true,
         {least, 67}},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirstResizePending = true;
        Form1->StatsGuard = false;
        Form1->StatsAtStartup = c.atStartUp;
        create(c.ini);
        if (!c.atStartUp) {
            EXPECT_FALSE(Form2->isVisible());
            Form1->CPUStatistics1Click(nullptr);
        }
        ASSERT_TRUE(Form2->isVisible());
        EXPECT_FALSE(Form2->testAttribute(Qt::WA_DontShowOnScreen)) << "never mapped";
        EXPECT_FALSE(Form2->testAttribute(Qt::WA_OutsideWSRange)) << "too small to map";
        EXPECT_EQ(QSize(Form2->ClientWidth(), Form2->ClientHeight()), c.client);
        const QRect frame(Form2->Left(), Form2->Top(), Form2->Width(), Form2->Height());
        EXPECT_TRUE(screen.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // The size change went through the form's own resize handlers.
        EXPECT_EQ(Form1->SpanText, std::to_string((c.client.width() - 2) * 500 / 1000));
        Form1->UpdateGraph();
        Form2->Hide();
        form2.reset();
    }
}

TEST_F(StatsWindow, AStoredPlaceOnTheScreenIsKeptHoweverOdd)
{
    // 57 of the 107 rows show below the top edge: enough to see, grab and close it.
    create("[Desktop]\nTop=-50\nLeft=100\n");
    Form1->CPUStatistics1Click(nullptr);
    // Within the few pixels the test platform's own frame shifts a shown window.
    EXPECT_NEAR(Form2->Top(), -50, 4);
    EXPECT_NEAR(Form2->Left(), 100, 4);
    Form2->Hide();
}

TEST_F(StatsWindow, TheRealisationAtStartUpStaysOutOfSight)
{
    // Shown once off the screen and hidden again: the stored place is applied after it.
    create("[Desktop]\nTop=100\nLeft=5000\n");
    EXPECT_EQ(Form2->Left(), 5000);
    EXPECT_EQ(Form2->Top(), 100);
    EXPECT_TRUE(Form2->testAttribute(Qt::WA_DontShowOnScreen)) << "the realisation was mapped";
    EXPECT_EQ(buttonCommands(), (std::vector<long long> {SW_HIDE}));
}

TEST_F(StatsWindow, StoredSizeEqualToTheDesignLeavesTheChartAlone)
{
    create("[Desktop]\nHeight=75\nWidth=400\n");
    EXPECT_FALSE(Form2->Image1->HasBitmap());
    EXPECT_EQ(Form1->GraphMid, 32) << "the start value stays";
    EXPECT_EQ(Form1->SpanText, "199");
}

TEST_F(StatsWindow, SpanFollowsResizeAndInterval)
{
    create();
    Form1->Timer1->SetInterval(2000);
    Form2->SetClientWidth(102);
    EXPECT_EQ(Form1->SpanText, "200");
    Form1->Timer1->SetInterval(50);
    Form2->SetClientWidth(364);
    EXPECT_EQ(Form1->SpanText, "18");
}

TEST_F(StatsWindow, ShownAtStartUpKeepsTheGuardAndGoesForegroundOrTopmost)
{
    Form1->StatsAtStartup = true;
    create();
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_TRUE(Form1->StatsGuard);
    EXPECT_EQ(buttonCommands(), (std::vector<long long> {SW_HIDE, SW_SHOW}));
    ASSERT_FALSE(windowing.calls.empty());
    EXPECT_EQ(windowing.calls.back().name, "SetForegroundWindow");
    EXPECT_EQ(windowing.calls.back().window, Form2->Handle());

    // While the guard holds, the command does nothing at all.
    windowing.calls.clear();
    Form1->CPUStatistics1Click(nullptr);
    EXPECT_TRUE(windowing.calls.empty());

    // Closing clears it; the command works again.
    Form2->Close();
    EXPECT_FALSE(Form1->StatsGuard);
    EXPECT_FALSE(Form2->isVisible());
    Form1->CPUStatistics1Click(nullptr);
    EXPECT_TRUE(Form2->isVisible());
    Form2->Hide();

    form2.reset();
    FirstResizePending = true;
    Form1->StatsGuard = false;
    Form1->StatsOnTop = true;
    create();
    ASSERT_FALSE(windowing.calls.empty());
    EXPECT_EQ(windowing.calls.back().name, "SetWindowPos");
    EXPECT_EQ(static_cast<HWND>(windowing.calls.back().a), HWND_TOPMOST);
    EXPECT_EQ(windowing.calls.back().b, SWP_NOMOVE | SWP_NOSIZE);
    Form2->Hide();
}

TEST_F(StatsWindow, CommandShowsWithAButtonAndCloseHidesBoth)
{
    create();
    windowing.calls.clear();
    windowing.offTaskBar.clear();
    Form1->CPUStatistics1Click(nullptr);
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_FALSE(Form1->StatsGuard);
    EXPECT_EQ(callNames(), (std::vector<std::string> {"ShowWindow", "SetForegroundWindow"}));
    EXPECT_EQ(buttonCommands(), (std::vector<long long> {SW_SHOW}));
    // A tool window: kept off the task bar, asked before it is shown.
    EXPECT_EQ(windowing.offTaskBar, (std::vector<HWND> {Form2->Handle()}));

    // A second command on an open window brings it forward again, no second button.
    windowing.calls.clear();
    Form1->CPUStatistics1Click(nullptr);
    EXPECT_EQ(callNames(), (std::vector<std::string> {"SetForegroundWindow"}));

    // The setting is read at each show; topmost is asked for, never taken back.
    Form1->StatsOnTop = true;
    windowing.calls.clear();
    Form1->CPUStatistics1Click(nullptr);
    EXPECT_EQ(callNames(), (std::vector<std::string> {"SetWindowPos"}));
    Form1->StatsOnTop = false;
    windowing.calls.clear();
    Form1->CPUStatistics1Click(nullptr);
    EXPECT_EQ(callNames(), (std::vector<std::string> {"SetForegroundWindow"}));

    windowing.calls.clear();
    Form2->Close();
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(buttonCommands(), (std::vector<long long> {SW_HIDE}));
}

TEST_F(StatsWindow, CloseWritesTopLeftHeightWidthInOrder)
{
    create("[Desktop]\nTop=40\nLeft=30\nHeight=90\nWidth=300\n");
    Form1->CPUStatistics1Click(nullptr);
    Form2->SetClientHeight(80);
    profile.calls.clear();
    Form2->Close();
    EXPECT_EQ(profile.keysOf("write"),
              (std::vector<std::string> {"Desktop/Top", "Desktop/Left", "Desktop/Height",
                                         "Desktop/Width"}));
    std::vector<std::string> values;
    for (const auto& c : profile.calls)
        values.push_back(c.value);
    EXPECT_EQ(values, (std::vector<std::string> {std::to_string(Form2->Top()),
                                                 std::to_string(Form2->Left()), "80", "300"}));
    for (const auto& c : profile.calls)
        EXPECT_EQ(c.fileName, "QUORVANE.INI");
}

TEST_F(StatsWindow, FailedWriteAbandonsTheCloseAfterClearingTheGuard)
{
    create();
    Form1->CPUStatistics1Click(nullptr);
    Form1->StatsGuard = true;
    profile.failWritesAfter = 2;
    EXPECT_THROW(Form2->Close(), EIniFileException);
    EXPECT_FALSE(Form1->StatsGuard);
    EXPECT_TRUE(Form2->isVisible()) << "the window stays open";
    EXPECT_EQ(profile.keysOf("write"),
              (std::vector<std::string> {"Desktop/Top", "Desktop/Left", "Desktop/Height"}));
    Form2->Hide();
}

TEST_F(StatsWindow, ChartKeepsDrawingWhileHidden)
{
    create();
    for (int i = 0; i < 400; ++i) {
        Form1->LastUsage = i % 2 ? 100 : 0;
        Form1->UpdateGraph();
    }
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(Form2->Caption(), "[181s]  -  CPU Usage: 100 %");
    TCanvas& c = Form2->Image1->Canvas();
    EXPECT_EQ(c.Pixel(361, 60), Form1->GraphForeColor);
    EXPECT_EQ(c.Pixel(360, 60), Form1->GraphBackColor);
    EXPECT_EQ(c.Pixel(0, 60), Form1->GraphBackColor);
}

} // namespace
