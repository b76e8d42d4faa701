// Which display the program asks Qt for, from what the machine offers and what the user set.
#include "platform/linux/Display.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <string_view>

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

// Whether Qt's GTK platform theme is installed in Qt's own plugin folder on this machine.
bool gtkThemeInstalledHere()
{
    return !QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platformthemes"))
                .entryList({QStringLiteral("libqgtk*.so")})
                .isEmpty();
}

// What Qt is started with: no shared-memory images (their repaints wait for a round trip to
// the X server) and its own event loop instead of glib's (which costs a third more per
// sample); programs started from this one get the environment as it was, and a user's own
// setting, whatever it says, is left as it is.
TEST(DisplaySetupEnvironment, QtStartsWithItsSettingsAndTheEnvironmentIsPutBack)
{
    char name[] = "quorvane";
    char option[] = "-platform";
    char platform[] = "offscreen";
    char* argv[] = {name, option, platform};
    unsetenv("QT_QPA_PLATFORMTHEME");
    // Installed, the GTK theme may load by itself and glib's loop stays (below).
    const bool gtkTheme = gtkThemeInstalledHere();
    for (const char* variable : {"QT_XCB_NO_MITSHM", "QT_NO_GLIB"}) {
        SCOPED_TRACE(variable);
        if (gtkTheme && std::string_view(variable) == "QT_NO_GLIB")
            continue;
        unsetenv(variable);
        {
            platform::DisplaySetup setup(3, argv);
            ASSERT_NE(std::getenv(variable), nullptr);
            EXPECT_STREQ(std::getenv(variable), "1");
            setup.qtStarted();
            EXPECT_EQ(std::getenv(variable), nullptr);
        }
        EXPECT_EQ(std::getenv(variable), nullptr);
        setenv(variable, "", 1);
        {
            platform::DisplaySetup setup(3, argv);
            setup.qtStarted();
        }
        ASSERT_NE(std::getenv(variable), nullptr);
        EXPECT_STREQ(std::getenv(variable), "");
        unsetenv(variable);
    }
}

// Qt's GTK platform theme runs its dialogs and settings in glib's loop: asked for, it keeps it.
TEST(DisplaySetupEnvironment, AskedForTheGtkThemeQtKeepsGlibsLoop)
{
    char name[] = "quorvane";
    char* argv[] = {name};
    unsetenv("QT_NO_GLIB");
    setenv("QT_QPA_PLATFORMTHEME", "gtk3", 1);
    {
        platform::DisplaySetup setup(1, argv);
        EXPECT_EQ(std::getenv("QT_NO_GLIB"), nullptr);
    }
    unsetenv("QT_QPA_PLATFORMTHEME");
}

// Installed where Qt looks for plugins (QT_PLUGIN_PATH too), the GTK theme may load by itself:
// glib's loop stays. Other themes, and a folder of that name, leave Qt its own loop.
TEST(DisplaySetupEnvironment, AnInstalledGtkThemeKeepsGlibsLoop)
{
    char name[] = "quorvane";
    char option[] = "-platform";
    char platform[] = "offscreen";
    char* argv[] = {name, option, platform};
    if (gtkThemeInstalledHere())
        GTEST_SKIP() << "Qt's GTK theme is installed here";
    unsetenv("QT_QPA_PLATFORMTHEME");
    struct Theme {
        const char* plugin;
        bool folder;
        bool keepsGlib;
    };
    for (const Theme& c :
         {Theme {"libqgtk3.so", false, true}, Theme {"libqgtk2.so", false, true},
          Theme {"libqxdgdesktopportal.so", false, false}, Theme {"libqgtk3.so", true, false}}) {
        SCOPED_TRACE(c.plugin);
        QTemporaryDir plugins;
        ASSERT_TRUE(plugins.isValid());
        ASSERT_TRUE(QDir(plugins.path()).mkpath(QStringLiteral("platformthemes")));
        const QString path = plugins.path() + QStringLiteral("/platformthemes/") + c.plugin;
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(path));
        else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // The first entry of the path is empty, as a stray colon leaves it.
        setenv("QT_PLUGIN_PATH", (":/nonexistent:" + plugins.path()).toLocal8Bit().constData(), 1);
        unsetenv("QT_NO_GLIB");
        {
            platform::DisplaySetup setup(3, argv);
            EXPECT_EQ(std::getenv("QT_NO_GLIB") == nullptr, c.keepsGlib);
        }
        unsetenv("QT_PLUGIN_PATH");
    }
}

} // namespace
