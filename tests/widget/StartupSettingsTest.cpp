// TForm1.FormCreate: the main-form state taken from the settings file.

#include "app/Main.h"
#include "platform/forms/Application.h"
#include "support/FakeBackends.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Puts settings text into a fake profile, runs FormCreate on a new TForm1 and checks the fields it
// leaves behind. The tests cover the defaults, the keys read and their order, and how odd,
// unreadable or out-of-range values are treated. The global Application has to point at the
// fixture's object before a form is made, and it is cleared afterwards so that it does not point
// at a destroyed one.
class StartupSettings : public ::testing::Test {
protected:
    void SetUp() override { Application = &application; }
    void TearDown() override { Application = nullptr; }

    // Runs FormCreate on a fresh main form with the given settings text (none: no file).
    std::unique_ptr<TForm1> create(const std::optional<std::string>& ini)
    {
        // Replaces the whole file, so a test may call this in a loop without earlier rows leaking
        // in. With no text given, the profile is left as it was.
        if (ini)
            profile.files["QUORVANE.INI"] = *ini;
        auto form = std::make_unique<TForm1>();
        form->FormCreate(form.get());
        return form;
    }

    // Declared first, so the fakes exist before the references into them and the application
    // object, and outlive both.
    FakeBackends fakes;
    FakeWindowing& windowing = fakes.windowing;
    FakePrivateProfile& profile = fakes.profile;
    TApplication application {"/usr/bin/quorvane"};
};

TEST_F(StartupSettings, NoFileGivesTheDefaults)
{
    const auto form = create(std::nullopt);
    EXPECT_EQ(form->Timer1->Interval(), 500u);
    EXPECT_EQ(form->IconLetter, 'L');
    EXPECT_EQ(form->GraphMid, 32);
    EXPECT_FALSE(form->StatsOnTop);
    EXPECT_FALSE(form->StatsAtStartup);
    // Colours hold blue, green and red from the high byte to the low one, so 0x0000FF is red.
    EXPECT_EQ(form->GraphForeColor, 0x0000FF);
    EXPECT_EQ(form->GraphBackColor, 0xFFFFFF);
    EXPECT_EQ(form->GridLineColor, 0x000000);
    EXPECT_EQ(form->LastUsage, 0);
    EXPECT_TRUE(form->SpanText.empty());
}

TEST_F(StartupSettings, ReadsItsSevenKeysInOrderFromTheOneFile)
{
    // The form itself is not needed: the profile keeps a record of the calls, and comparing whole
    // lists checks both the keys and their order.
    create(std::nullopt);
    const std::vector<std::string> expected {"Desktop/Height",          "Settings/AlwaysOnTop",
                                             "Settings/StartStats",     "Settings/Frequency",
                                             "Settings/Style",          "Settings/ForegroundColor",
                                             "Settings/BackgroundColor"};
    EXPECT_EQ(profile.keysOf("read"), expected);
    for (const auto& call : profile.calls)
        EXPECT_EQ(call.fileName, "QUORVANE.INI");
    EXPECT_TRUE(profile.keysOf("write").empty());
}

TEST_F(StartupSettings, EachKeyTakesEffect)
{
    // StartStats=-1 counts as on, and 0x4 is read as hexadecimal, so Frequency selects 1000 ms.
    const auto form = create("[Desktop]\nHeight=101\n"
                             "[Settings]\nAlwaysOnTop=1\nStartStats=-1\nFrequency=0x4\nStyle=1\n"
                             "ForegroundColor=12\nBackgroundColor=8\n");
    EXPECT_EQ(form->GraphMid, 49);
    EXPECT_TRUE(form->StatsOnTop);
    EXPECT_TRUE(form->StatsAtStartup);
    EXPECT_EQ(form->Timer1->Interval(), 1000u);
    EXPECT_EQ(form->IconLetter, 'R');
    EXPECT_EQ(form->GraphForeColor, 0xFF0000);
    EXPECT_EQ(form->GraphBackColor, 0x808080);
    EXPECT_EQ(form->GridLineColor, 0xFFFFFF);
}

TEST_F(StartupSettings, ValueTables)
{
    // A number outside the table, such as 9 or -1, gives 2000 ms, while text that is no number
    // gives the default 500. $FFFFFFFF behaves like -1, but 2147483648 does not fit a signed
    // 32-bit value and counts as unreadable. Style takes 0 as L, 1 as R and the other numbers
    // tried as S.
    const struct {
        const char* ini;
        unsigned interval;
        char letter;
    } cases[] = {
        {"Frequency=0\nStyle=2", 50, 'S'},
        {"Frequency=1\nStyle=7", 100, 'S'},
        {"Frequency=2\nStyle=-1", 250, 'S'},
        {"Frequency=5\nStyle=0", 2000, 'L'},
        {"Frequency=9", 2000, 'L'},
        {"Frequency=-1", 2000, 'L'},
        {"Frequency=$FFFFFFFF", 2000, 'L'},
        {"Frequency=2147483648", 500, 'L'},
        {"Frequency=abc\nStyle=x", 500, 'L'},
        {"Frequency= 4", 1000, 'L'},
        {"Frequency=$4\nStyle=$1", 1000, 'R'},
        {"Frequency=0x\nStyle=", 500, 'L'},
    };
    for (const auto& c : cases) {
        const auto form = create(std::string("[Settings]\n") + c.ini + "\n");
        EXPECT_EQ(form->Timer1->Interval(), c.interval) << c.ini;
        EXPECT_EQ(form->IconLetter, c.letter) << c.ini;
    }
}

TEST_F(StartupSettings, GraphMidTruncatesTowardZero)
{
    // The rows fit (Height - 2) / 2 cut toward zero: 67 gives 65 / 2 = 32, and -5 gives -7 / 2 =
    // -3, where rounding down would give -4. For -2147483648 the subtraction leaves the 32-bit
    // range and must not wrap.
    const struct {
        const char* height;
        std::int32_t mid;
    } cases[] = {{"68", 33},
                 {"67", 32},
                 {"2", 0},
                 {"1", 0},
                 {"-5", -3},
                 {"x", 32},
                 {"-2147483648", -1073741825},
                 {"2147483647", 1073741822}};
    for (const auto& c : cases) {
        const auto form = create(std::string("[Desktop]\nHeight=") + c.height + "\n");
        EXPECT_EQ(form->GraphMid, c.mid) << c.height;
    }
}

TEST_F(StartupSettings, GridLinesFollowTheBackgroundIndex)
{
    // Black and dark grey backgrounds get white lines, light grey gets black ones. The indexes 20
    // and -3 give the same pair as 7.
    const struct {
        const char* index;
        TColor back;
        TColor grid;
    } cases[] = {{"7", 0xC0C0C0, 0x000000},
                 {"8", 0x808080, 0xFFFFFF},
                 {"0", 0x000000, 0xFFFFFF},
                 {"20", 0xC0C0C0, 0x000000},
                 {"-3", 0xC0C0C0, 0x000000}};
    for (const auto& c : cases) {
        const auto form = create(std::string("[Settings]\nBackgroundColor=") + c.index + "\n");
        EXPECT_EQ(form->GraphBackColor, c.back) << c.index;
        EXPECT_EQ(form->GridLineColor, c.grid) << c.index;
    }
}

TEST_F(StartupSettings, PaletteColorIsTheSharedTable)
{
    const auto form = create(std::nullopt);
    EXPECT_EQ(form->PaletteColor(9), 0x0000FF);
    EXPECT_EQ(form->PaletteColor(4), 0x800000);
    // Index 16 is answered with light grey, like 20 and -3 in the test above.
    EXPECT_EQ(form->PaletteColor(16), 0xC0C0C0);
}

} // namespace
