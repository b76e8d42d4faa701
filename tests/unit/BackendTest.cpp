// Without a backend installed, a call cannot reach this machine: the process ends, naming the
// interface, instead of quietly using /proc, the X server, the session bus or the user's files.

#include "platform/api/Dialogs.h"
#include "platform/api/Help.h"
#include "platform/api/Mutex.h"
#include "platform/api/NotifyArea.h"
#include "platform/api/PrivateProfile.h"
#include "platform/api/Registry.h"
#include "platform/api/ShellOpen.h"
#include "platform/api/SystemInfo.h"
#include "platform/api/TopLevelWindows.h"
#include "platform/api/Windows.h"
#include "support/FakeBackends.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

// Makes one call per platform interface under two conditions. With no backend installed, each call
// has to end the process with a message naming its interface; with the fake set installed, the
// same calls have to return. Both tests walk the one table from oneCallEach, so a row added there
// is run by both, but what the fake recorded for it needs its own expectation in the second test.
// The calls are kept as closures so that nothing runs until a test has settled which backends are
// in place.
struct Call {
    const char* interface;
    std::function<void()> call;
};

// One call through each interface, with arguments its facade passes on.
const std::vector<Call>& oneCallEach()
{
    static const std::vector<Call> calls = {
        {"IRegistry",
         [] {
             HKEY key = 0;
             RegOpenKeyExA(HKEY_DYN_DATA, "PerfStats", 0, &key);
         }},
        {"IWindowing", [] { GetSystemMetrics(SM_CXSCREEN); }},
        {"IDialogs", [] { MessageBoxA(0, "text", "caption", MB_OK); }},
        {"INotifyArea",
         [] {
             NOTIFYICONDATA data {};
             data.cbSize = sizeof data;
             Shell_NotifyIconA(NIM_ADD, &data);
         }},
        {"IHelp", [] { WinHelpA(0, "Quorvane.hlp", HELP_CONTEXT, 1); }},
        {"IMutexes", [] { CreateMutexA(nullptr, FALSE_, "Quorvane"); }},
        {"IPrivateProfile",
         [] {
             char value[8];
             GetPrivateProfileStringA("Section", "Key", "", value, sizeof value, "Q.INI");
         }},
        {"ISystemInfo",
         [] {
             MEMORYSTATUS status {};
             GlobalMemoryStatus(&status);
         }},
        {"ITopLevelWindows", [] { FindWindowA(nullptr, "Quorvane"); }},
        {"IShellOpen", [] { ShellExecuteA(0, "open", "https://example.org", "", "", 1); }},
    };
    return calls;
}

TEST(Backends, ACallWithNothingInstalledEndsTheProcessNamingItsInterface)
{
    // This style runs the test program afresh for each death check instead of going on from a
    // fork, so threads alive in the parent cannot leave a lock held in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Call& c : oneCallEach()) {
        SCOPED_TRACE(c.interface);
        // The text is a pattern searched for in the child's error output. For the first row it is
        // "no backend installed.*platform::IRegistry", so dying for another reason or naming
        // another interface fails.
        EXPECT_DEATH(c.call(), std::string("no backend installed.*platform::") + c.interface);
    }
}

TEST(Backends, TheFakeSetAnswersEveryOneOfThemWithoutTheMachine)
{
    // No call below is given this object; its construction puts the fakes in place, so it has to
    // come before the loop and live through it.
    FakeBackends fakes;
    for (const Call& c : oneCallEach()) {
        SCOPED_TRACE(c.interface);
        c.call();
    }
    EXPECT_EQ(fakes.windowing.calls.size(), 1u);
    EXPECT_EQ(fakes.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fakes.notifyArea.calls.size(), 1u);
    EXPECT_EQ(fakes.help.requests.size(), 1u);
    EXPECT_EQ(fakes.mutexes.created, std::vector<std::string> {"Quorvane"});
    EXPECT_EQ(fakes.profile.keysOf("read"), std::vector<std::string> {"Section/Key"});
    EXPECT_EQ(fakes.systemInfo.calls, std::vector<std::string> {"GlobalMemoryStatus"});
    EXPECT_EQ(fakes.topLevelWindows.calls, std::vector<std::string> {"FindWindowA Quorvane"});
    EXPECT_EQ(fakes.shellOpen.calls.size(), 1u);
}

} // namespace
