// Which display the program asks Qt for, from what the machine offers and what the user set.
#include "platform/linux/Display.h"

#include <gtest/gtest.h>

#include <cstdlib>

using platform::ChooseDisplay;
using platform::DisplayProbe;

namespace {

struct Case {
    const char* requested;
    DisplayProbe probe;
    const char* platforms; // expected QT_QPA_PLATFORM; "" = left alone
    bool problem;          // no display can be opened
};

// x11Opens, waylandSocket, waylandPlugin
const Case kCases[] = {
    {"", {true, false, false}, "xcb", false},
    // Xwayland: X11 first, so window lookups and the task-bar button work.
    {"", {true, true, true}, "xcb;wayland", false},
    {"", {true, true, false}, "xcb", false},
    {"", {false, true, true}, "wayland", false},
    // Wayland without Qt's plugin and no X server: a reason, never Qt's abort.
    {"", {false, true, false}, "", true},
    {"", {false, false, false}, "", true},
    // The user's choice stands while one of its entries can work.
    {"wayland;xcb", {true, false, false}, "", false},
    {"offscreen", {false, false, false}, "", false},
    {"xcb", {false, false, false}, "", true},
    {"wayland", {true, true, false}, "", true},
};

class DisplayChoiceTest : public ::testing::TestWithParam<Case> {};

TEST_P(DisplayChoiceTest, PicksThePlatformOrSaysWhyNone)
{
    const Case& c = GetParam();
    const platform::DisplayChoice choice = ChooseDisplay(c.requested, c.probe);
    EXPECT_EQ(choice.platforms, c.platforms);
    EXPECT_EQ(!choice.problem.empty(), c.problem) << choice.problem;
    if (c.problem) {
        EXPECT_EQ(choice.problem.find('\n'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DisplayChoiceTest, ::testing::ValuesIn(kCases));

TEST(DisplayChoiceMessage, NamesTheMissingWaylandPlugin)
{
    EXPECT_NE(ChooseDisplay("", {false, true, false}).problem.find("qt6-wayland"),
              std::string::npos);
    EXPECT_NE(ChooseDisplay("", {false, false, false}).problem.find("DISPLAY"), std::string::npos);
}

// Qt starts without shared-memory images (their repaints wait for a round trip to the X
// server), and programs started from this one get the environment as it was.
TEST(DisplaySetupEnvironment, QtStartsWithoutSharedImagesAndTheEnvironmentIsPutBack)
{
    char name[] = "quorvane";
    char option[] = "-platform";
    char platform[] = "offscreen";
    char* argv[] = {name, option, platform};
    unsetenv("QT_XCB_NO_MITSHM");
    {
        platform::DisplaySetup setup(3, argv);
        ASSERT_NE(std::getenv("QT_XCB_NO_MITSHM"), nullptr);
        EXPECT_STREQ(std::getenv("QT_XCB_NO_MITSHM"), "1");
        setup.restoreEnvironment();
        EXPECT_EQ(std::getenv("QT_XCB_NO_MITSHM"), nullptr);
    }
    EXPECT_EQ(std::getenv("QT_XCB_NO_MITSHM"), nullptr);
    // A user's own setting, whatever it says, is left as it is.
    setenv("QT_XCB_NO_MITSHM", "", 1);
    {
        platform::DisplaySetup setup(3, argv);
        setup.restoreEnvironment();
    }
    ASSERT_NE(std::getenv("QT_XCB_NO_MITSHM"), nullptr);
    EXPECT_STREQ(std::getenv("QT_XCB_NO_MITSHM"), "");
    unsetenv("QT_XCB_NO_MITSHM");
}

} // namespace
