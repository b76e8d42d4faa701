// The main form's start-up, tick, help and exit against the registry, window and dialog fakes.

#include "app/Graphic.h"
#include "app/Main.h"
#include "app/Startup.h"

#include "platform/api/Registry.h"
#include "platform/api/Resources.h"
#include "platform/base/Dispatch.h"
#include "platform/forms/Application.h"
#include "support/FakeBackends.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

// Gives each level name an empty icon, so that a test can turn the shown handle back into a name
// without the real drawings. Names that LoadIconA already finds are left alone, which lets SetUp
// call this before each test.
void registerLevelIconNames()
{
    for (const char letter : {'L', 'R', 'S'})
        for (int level = 0; level <= 100; level += 10) {
            char name[16];
            // Letter 'R' and level 60 give "REVEL060"; eight characters and the terminator fit
            // well within the buffer.
            std::snprintf(name, sizeof name, "%cEVEL%03d", letter, level);
            if (!LoadIconA(HInstance, name))
                RegisterIconResource(name, IconResource {});
        }
}

// Lays a load out as the registry holds it, lowest byte first: 37 becomes 25 00 00 00 in hex.
// Going through the unsigned type keeps the shifts well defined for negative loads, so -3 becomes
// FD FF FF FF.
std::vector<BYTE> bytesOf(std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    return {BYTE(u), BYTE(u >> 8), BYTE(u >> 16), BYTE(u >> 24)};
}

// Runs the real forms on fake backends. SetUp prepares a registry in which start and stop succeed;
// a test then spoils what it needs and calls createForms. What is changed before that call is met
// during start-up, what is changed after it by a tick or the exit.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerLevelIconNames();
        // Four zero bytes of binary type are what the start and stop reads accept. StatData is not
        // set here, so there is no load until a test calls setLoad.
        for (const char* sub : {"StartSrv", "StopSrv"})
            registry.setValue(HKEY_DYN_DATA, std::string("PerfStats\\") + sub, "KERNEL", REG_BINARY,
                              {0, 0, 0, 0});
        for (const char* sub : {"StartStat", "StopStat"})
            registry.setValue(HKEY_DYN_DATA, std::string("PerfStats\\") + sub, "KERNEL\\CPUUsage",
                              REG_BINARY, {0, 0, 0, 0});
        // Keeps the reads in order as "key|value", so a test can check the sequence and not just
        // the outcome.
        registry.setReadObserver([this](const std::string& key, const std::string& value) {
            reads.push_back(key + "|" + value);
        });
    }

    // Kept out of SetUp so that a test can first change the registry, the screen or the dialogs.
    // The global Application is set before the forms are created, and `form` is filled only once
    // creation has returned.
    void createForms()
    {
        app = std::make_unique<TApplication>("/opt/bin/QV.EXE");
        Application = app.get();
        CreateProgramForms(*app);
        form = Form1;
    }

    // Destroys the application while the fakes, which are members, are still alive.
    void TearDown() override { app.reset(); }

    // Replaces the stored load. The type and the number of bytes are free, so that a test can also
    // store values the tick must refuse.
    void setLoad(std::vector<BYTE> bytes, DWORD type = REG_BINARY)
    {
        registry.setValue(HKEY_DYN_DATA, "PerfStats\\StatData", "KERNEL\\CPUUsage", type,
                          std::move(bytes));
    }

    // The tick as the timer runs it: through the error report.
    void tick()
    {
        // An exception from the tick ends up as a box in `dialogs` instead of leaving the test
        // body.
        dispatch([this] { form->Timer1Timer(form->Timer1.get()); });
    }

    std::string iconShown() { return iconName(form->TrayIcon1->Icon()->Handle()); }

    // Declared first, since the references below are bound to its parts.
    FakeBackends fakes;
    InProcessRegistry& registry = fakes.registry;
    FakeWindowing& windowing = fakes.windowing;
    FakeDialogs& dialogs = fakes.dialogs;
    FakeHelp& help = fakes.help;
    std::vector<std::string> reads;
    std::unique_ptr<TApplication> app;
    // Not owned; null until createForms has returned.
    TForm1* form = nullptr;
};

TEST_F(MainFormTest, StartsTheStatisticBeforeAnyDataReadAndStopsItOnExit)
{
    createForms();
    // Start-up alone makes just the two start reads, with no look at StatData yet.
    EXPECT_EQ(reads, (std::vector<std::string> {"PerfStats\\StartSrv|KERNEL",
                                                "PerfStats\\StartStat|KERNEL\\CPUUsage"}));
    setLoad(bytesOf(12));
    tick();
    form->Exit1Click(form->Exit1.get());
    // One tick adds one data read; the exit then stops in the same order as the start, StartSrv's
    // counterpart first.
    EXPECT_EQ(reads, (std::vector<std::string> {
                         "PerfStats\\StartSrv|KERNEL", "PerfStats\\StartStat|KERNEL\\CPUUsage",
                         "PerfStats\\StatData|KERNEL\\CPUUsage", "PerfStats\\StopSrv|KERNEL",
                         "PerfStats\\StopStat|KERNEL\\CPUUsage"}));
    EXPECT_TRUE(app->Terminated());
    EXPECT_EQ(registry.openHandleCount(), 0u) << "every registry object was released";
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainFormTest, StartUpHidesTheFormAndRetitlesTheApplication)
{
    createForms();
    // The default comes from the file name, without its extension and with only the first letter a
    // capital. It differs from the title checked next, so that one must have been set during
    // start-up.
    EXPECT_EQ(TApplication::DefaultTitle("/opt/bin/QV.EXE"), "Qv");
    EXPECT_EQ(app->Title(), "Quorvane");
    EXPECT_EQ(app->Window()->windowTitle(), "Quorvane");
    EXPECT_EQ(form->Caption(), "Quorvane");
    EXPECT_FALSE(form->isVisible());
    // The application window is hidden first, then the main form.
    ASSERT_GE(windowing.calls.size(), 2u);
    EXPECT_EQ(windowing.calls[0].name, "ShowWindow");
    EXPECT_EQ(windowing.calls[0].window, app->Handle());
    EXPECT_EQ(windowing.calls[0].a, SW_HIDE);
    EXPECT_EQ(windowing.calls[1].name, "ShowWindow");
    EXPECT_EQ(windowing.calls[1].window, form->Handle());
    EXPECT_EQ(windowing.calls[1].a, SW_HIDE);
    EXPECT_EQ(form->y(), windowing.screenHeight) << "moved below the screen";
    EXPECT_TRUE(form->TrayIcon1->Active());
    EXPECT_EQ(form->Timer1->Interval(), 500u);
    // Left empty by the main form; the statistics window's creation fills it.
    ASSERT_NE(Form2, nullptr);
    EXPECT_EQ(form->SpanText, ChartSpanText(Form2->Image1->Width(), 500));
}

TEST_F(MainFormTest, TickShowsTheLevelIconAndTooltipOfTheLoad)
{
    struct Case {
        char letter;
        std::int32_t load;
        const char* icon;
    };
    // The load is rounded to the nearest ten, and a tie goes to the even ten: 5 gives 0, 15 and 25
    // both give 20, 95 gives 100. Loads outside the range take the icon at its end, so 150 shows
    // 100 and -3 shows 0.
    const Case cases[] = {{'L', 37, "LEVEL040"},  {'L', 0, "LEVEL000"},  {'L', 100, "LEVEL100"},
                          {'L', 5, "LEVEL000"},   {'L', 25, "LEVEL020"}, {'L', 15, "LEVEL020"},
                          {'L', 95, "LEVEL100"},  {'R', 62, "REVEL060"}, {'S', 86, "SEVEL090"},
                          {'L', 150, "LEVEL100"}, {'S', -3, "SEVEL000"}};
    createForms();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        // Set before the tick, which picks the icon by this letter.
        form->IconLetter = c.letter;
        setLoad(bytesOf(c.load));
        tick();
        EXPECT_EQ(iconShown(), c.icon);
        // The tooltip and LastUsage keep the load as read, neither rounded nor limited: 150 reads
        // "150 %" beside the icon for 100.
        EXPECT_EQ(form->TrayIcon1->ToolTip(), "CPU Usage: " + std::to_string(c.load) + " %");
        EXPECT_EQ(form->LastUsage, c.load);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(registry.openHandleCount(), 0u);
}

TEST_F(MainFormTest, AFailingReadLeavesEverythingAsItWasAndIsReported)
{
    createForms();
    setLoad(bytesOf(37));
    // A good tick first, so that there is a known state for the failing ones to leave alone.
    tick();
    setLoad({1, 2, 3, 4, 5, 6, 7, 8}); // too long for the 4-byte buffer
    tick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Invalid data type for 'KERNEL\\CPUUsage'.");
    EXPECT_EQ(dialogs.boxes[0].caption, "Quorvane");
    EXPECT_EQ(dialogs.boxes[0].owner, app->Handle());
    EXPECT_EQ(dialogs.boxes[0].flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(iconShown(), "LEVEL040");
    EXPECT_EQ(form->TrayIcon1->ToolTip(), "CPU Usage: 37 %");
    EXPECT_EQ(form->LastUsage, 37);
    EXPECT_EQ(registry.openHandleCount(), 0u);
    EXPECT_TRUE(form->Timer1->Running()) << "the next tick tries again";

    // Four good bytes under the wrong type fail as well: a second box comes, and the 62 must not
    // get through.
    setLoad(bytesOf(62), REG_DWORD);
    tick();
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(form->LastUsage, 37);
}

TEST_F(MainFormTest, NothingMeasuredChangesNothingShown)
{
    createForms();
    tick(); // no StatData at all: the statistics are not available
    EXPECT_EQ(iconShown(), "");
    EXPECT_EQ(form->TrayIcon1->ToolTip(), "");
    setLoad(bytesOf(37));
    tick();
    // Padded with zeros these bytes would read as 80. Unlike a value that is too long, a short one
    // is passed over without a box.
    setLoad({80, 0}); // a short value fills only part of a load
    tick();
    EXPECT_EQ(iconShown(), "LEVEL040");
    EXPECT_EQ(form->TrayIcon1->ToolTip(), "CPU Usage: 37 %");
    EXPECT_EQ(form->LastUsage, 37);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainFormTest, AStartReadErrorIsReportedAndStartUpGoesOn)
{
    // Spoiled before createForms, because the read takes place during start-up.
    registry.setValue(HKEY_DYN_DATA, "PerfStats\\StartSrv", "KERNEL", REG_DWORD, {0, 0, 0, 0});
    // No dispatch surrounds this call, so the box checked below comes from start-up's own error
    // reporting.
    createForms();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Invalid data type for 'KERNEL'.");
    EXPECT_EQ(registry.openHandleCount(), 0u);
    EXPECT_EQ(app->MainForm(), form);
    EXPECT_TRUE(form->TrayIcon1->Active());
}

TEST_F(MainFormTest, AStopReadErrorAbandonsTheClose)
{
    createForms();
    // Spoiled only after start-up; five bytes are one more than the read has room for.
    registry.setValue(HKEY_DYN_DATA, "PerfStats\\StopStat", "KERNEL\\CPUUsage", REG_BINARY,
                      {1, 2, 3, 4, 5});
    dispatch([this] { form->Exit1Click(form->Exit1.get()); });
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Invalid data type for 'KERNEL\\CPUUsage'.");
    // The stop reads have to come before the termination, or an error in them could no longer
    // prevent it.
    EXPECT_FALSE(app->Terminated()) << "the program keeps running";
    EXPECT_EQ(registry.openHandleCount(), 0u);
}

// The tray menu built from its table: every item in its place with its caption, held by its
// member, with a click handler unless it is a separator; three of the commands clicked run
// their own handlers (the other two open modal dialogs, which their own tests cover).
TEST_F(MainFormTest, TheTrayMenuHasItsItemsInOrderEachWithItsCommand)
{
    createForms();
    // Pointers to members let the loop check that each menu entry is the very object the form
    // holds, not just one with the same caption.
    const struct {
        std::unique_ptr<TMenuItem> TForm1::*member;
        const char* caption;
    } rows[] = {{&TForm1::CPUStatistics1, "&CPU Statistics"},
                {&TForm1::SystemInfo1, "&System Info"},
                {&TForm1::N2, "-"},
                {&TForm1::Properties1, "&Properties"},
                {&TForm1::Help1, "&Help"},
                {&TForm1::About1, "&About"},
                {&TForm1::N1, "-"},
                {&TForm1::Exit1, "E&xit"}};
    EXPECT_EQ(form->TrayIcon1->PopupMenu(), form->PopupMenu1.get());
    const std::vector<TMenuItem*>& items = form->PopupMenu1->Items();
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(items.size(), std::size(rows));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i], (form->*rows[i].member).get()) << i;
        EXPECT_EQ(items[i]->Caption(), rows[i].caption) << i;
        EXPECT_EQ(static_cast<bool>(items[i]->OnClick), !items[i]->IsSeparator()) << i;
    }

    form->CPUStatistics1->Click();
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_TRUE(help.requests.empty());
    form->Help1->Click();
    EXPECT_EQ(help.requests.size(), 1u);
    EXPECT_FALSE(app->Terminated());
    // Clicked last, since it ends the program; the check before it shows that the other commands
    // did not.
    form->Exit1->Click();
    EXPECT_TRUE(app->Terminated());
}

TEST_F(MainFormTest, HelpOpensTheHelpFileAtContextOneOwnedByTheMainForm)
{
    createForms();
    form->Help1Click(form->Help1.get());
    ASSERT_EQ(help.requests.size(), 1u);
    EXPECT_EQ(help.requests[0].owner, form->Handle());
    EXPECT_EQ(help.requests[0].file, "Quorvane.hlp");
    EXPECT_EQ(help.requests[0].command, HELP_CONTEXT);
    EXPECT_EQ(help.requests[0].data, 1u);
}

// An error box of a create handler runs a message loop, and the tray icon is live by then: a
// double-click there must not reach a statistics window that does not exist yet.
TEST_F(MainFormTest, TrayDoubleClicksDuringStartUpErrorBoxesAreSafe)
{
    // A box from the main form's create handler (a bad statistics start), then one from the
    // statistics window's (a screen size that overflows its centring).
    registry.setValue(HKEY_DYN_DATA, "PerfStats\\StartSrv", "KERNEL", REG_DWORD, {0, 0, 0, 0});
    windowing.screenHeight = INT32_MIN;
    std::vector<bool> windowThere;
    // Runs inside each box, at the moment a user could click. It notes whether the statistics
    // window exists before the double-click is sent.
    dialogs.duringBox = [&] {
        windowThere.push_back(Form2 != nullptr);
        // Goes through the global Form1, because `form` is still null while createForms is
        // running.
        dispatch([] { Form1->TrayIcon1->OnDblClick(Form1->TrayIcon1.get()); });
    };
    createForms();
    // Exactly two: the double-clicks sent from within the boxes must not raise errors of their
    // own.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, "Integer overflow.");
    EXPECT_EQ(windowThere, (std::vector<bool> {false, true}))
        << "the statistics window is reachable from its own create handler on";
    ASSERT_NE(Form2, nullptr);
    EXPECT_TRUE(Form2->isVisible()) << "the second double-click showed it";
    // Must not be left set once start-up is over, even though both create handlers failed on the
    // way.
    EXPECT_FALSE(form->StatsGuard);
}

} // namespace
