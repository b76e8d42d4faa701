// The single-instance guard: names from the program file, detection through the mutex, and
// the window searches that end a second instance.

#include "components/Just1_32.h"
#include "platform/api/Mutex.h"
#include "platform/api/Process.h"
#include "platform/api/TopLevelWindows.h"
#include "platform/base/Exceptions.h"
#include "platform/linux/XcbTopLevelWindows.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <vector>

using namespace platform;

namespace {

// Runs the guard as the main form's data does; returns the exit code of a halt, or -1.
int runGuard(TPreviousInstance& previous)
{
    // The guard takes its state from this global pointer, so the caller's object is swapped in for
    // the run and the old pointer is put back for later tests.
    TPreviousInstance* const saved = PreviousInstance;
    PreviousInstance = &previous;
    int exitCode = -1;
    try {
        // The guard does its work in the constructor. Ending the program is thrown as a
        // HaltRequest, which lets the test process live on; a constructor that returns normally
        // leaves the code at -1.
        TJustOne32 guard(nullptr);
    } catch (const HaltRequest& halt) {
        exitCode = halt.exitCode;
    }
    PreviousInstance = saved;
    return exitCode;
}

// Gives back the state of a program that found an earlier instance. The fake mutexes are gone once
// this returns, which does no harm: Detect has already closed the handle in that case and left
// MutexHandle at 0, so the result refers to nothing in the fake.
TPreviousInstance secondInstance(const std::string& programPath)
{
    FakeMutexes mutexes;
    ScopedBackend<IMutexes> scope(mutexes);
    // The key has to equal the name Detect gives the mutex, so it is worked out by the same
    // function.
    mutexes.heldElsewhere[ProgramFileName(programPath)] = true;
    TPreviousInstance previous;
    previous.Detect(programPath);
    return previous;
}

} // namespace

TEST(ProgramFileName, IsThePartAfterTheLastDirectory)
{
    EXPECT_EQ(ProgramFileName("/usr/bin/quorvane"), "quorvane");
    EXPECT_EQ(ProgramFileName("/opt/q/QUORVANE.EXE"), "QUORVANE.EXE");
    EXPECT_EQ(ProgramFileName("QUORVANE.EXE"), "QUORVANE.EXE");
    // ':' and '\' are ordinary characters of a file name here.
    EXPECT_EQ(ProgramFileName("/tmp/C:\\Q\\A.EXE"), "C:\\Q\\A.EXE");
    // The name is cut to its first 255 characters.
    EXPECT_EQ(ProgramFileName("/x/" + std::string(300, 'n')), std::string(255, 'n'));
}

TEST(PreviousInstance, TitleIsTheFileNameLessFourCharactersWhenItHoldsDotEXE)
{
    struct Case {
        const char* fileName;
        const char* title;
    };
    // The capital ".EXE" may stand anywhere in the name, but it is always the last four characters
    // that go: "A.EXE.BAK" loses ".BAK", and "X.EXEC" loses "EXEC" and keeps the dot. A name
    // without it gives no title at all, and ".EXE" alone leaves nothing.
    const Case cases[] = {
        {"QUORVANE.EXE", "QUORVANE"},
        {"A.EXE.BAK", "A.EXE"},
        {"quorvane.exe", ""},
        {"quorvane", ""},
        {"Quorvane.Exe", ""},
        {".EXE", ""},
        {"X.EXEC", "X."},
    };
    for (const Case& c : cases) {
        // Fresh objects for each row, because a title survives a later name without ".EXE" and the
        // count of created mutexes is expected to be one.
        FakeMutexes mutexes;
        ScopedBackend<IMutexes> scope(mutexes);
        TPreviousInstance previous;
        previous.Detect(std::string("/some/dir/") + c.fileName);
        EXPECT_EQ(previous.GetTitle(), c.title) << c.fileName;
        // The mutex is named by the whole file name, extension and case as they are.
        ASSERT_EQ(mutexes.created.size(), 1u);
        EXPECT_EQ(mutexes.created[0], c.fileName);
        EXPECT_TRUE(mutexes.initialOwners[0]);
    }
    // A title set once is not undone by a later name without ".EXE".
    TPreviousInstance previous;
    previous.SetTitle("A.EXE");
    previous.SetTitle("b");
    EXPECT_EQ(previous.GetTitle(), "A");
}

TEST(PreviousInstance, FirstInstanceKeepsItsHandle)
{
    FakeMutexes mutexes;
    ScopedBackend<IMutexes> scope(mutexes);
    TPreviousInstance previous;
    previous.Detect("/bin/QUORVANE.EXE");
    EXPECT_FALSE(previous.Found);
    // The handle stays open after detection, since the mutex has to exist for as long as this
    // instance runs if a later start is to find it.
    EXPECT_EQ(previous.MutexHandle, 0x48u);
    EXPECT_TRUE(mutexes.closed.empty());
}

TEST(PreviousInstance, SecondInstanceClosesItsHandleOnce)
{
    FakeMutexes mutexes;
    ScopedBackend<IMutexes> scope(mutexes);
    mutexes.heldElsewhere["QUORVANE.EXE"] = true;
    TPreviousInstance previous;
    previous.Detect("/bin/QUORVANE.EXE");
    EXPECT_TRUE(previous.Found);
    // Cleared after closing, so that the unit's finalization does not close the same handle again.
    EXPECT_EQ(previous.MutexHandle, 0u);
    EXPECT_EQ(mutexes.closed, std::vector<HANDLE> {0x48});
}

TEST(PreviousInstance, WithoutAMutexTheProgramRunsAsFirstInstance)
{
    FakeMutexes mutexes;
    ScopedBackend<IMutexes> scope(mutexes);
    // The name is also marked as held below, so the test shows that a failed creation outweighs
    // it: with no handle there is no second instance.
    mutexes.fail = true;
    mutexes.heldElsewhere["QUORVANE.EXE"] = true;
    TPreviousInstance previous;
    previous.Detect("/bin/QUORVANE.EXE");
    EXPECT_FALSE(previous.Found);
    EXPECT_EQ(previous.MutexHandle, 0u);
    EXPECT_TRUE(mutexes.closed.empty());
}

TEST(Just1_32Unit, FinalizationClosesTheHeldHandleExactlyOnce)
{
    // The unit takes its mutex name from the running program's path, here the test program, so the
    // expected name is computed the same way instead of being written out.
    const std::string fileName = ProgramFileName(ProgramFilePath());
    ASSERT_FALSE(fileName.empty());
    {
        FakeMutexes mutexes;
        ScopedBackend<IMutexes> scope(mutexes);
        {
            // Constructing the unit performs the detection and destroying it is the finalization.
            // The inner block ends it while the fake mutexes are still installed, so the close is
            // recorded there.
            Just1_32Unit unit;
            ASSERT_NE(PreviousInstance, nullptr);
            EXPECT_FALSE(PreviousInstance->Found);
            EXPECT_EQ(mutexes.created, std::vector<std::string> {fileName});
            EXPECT_TRUE(mutexes.closed.empty());
        }
        EXPECT_EQ(mutexes.closed, std::vector<HANDLE> {0x48});
        // The object is still reachable through the global pointer after the unit has gone, with
        // its handle cleared.
        EXPECT_EQ(PreviousInstance->MutexHandle, 0u);
    }
    {
        // A second instance closed its handle in Detect; the finalization closes nothing.
        FakeMutexes mutexes;
        ScopedBackend<IMutexes> scope(mutexes);
        mutexes.heldElsewhere[fileName] = true;
        {
            Just1_32Unit unit;
        }
        EXPECT_EQ(mutexes.closed, std::vector<HANDLE> {0x48});
    }
}

TEST(JustOne32, FirstInstanceSearchesNothingAndGoesOn)
{
    FakeMutexes mutexes;
    ScopedBackend<IMutexes> mutexScope(mutexes);
    FakeTopLevelWindows display;
    ScopedBackend<ITopLevelWindows> displayScope(display);
    // A window with a matching title is on offer, so the empty call list shows that no search was
    // made, not that one failed.
    display.windows = {{10, "Quorvane"}};
    TPreviousInstance previous;
    previous.Detect("/bin/QUORVANE.EXE");
    EXPECT_EQ(runGuard(previous), -1);
    EXPECT_TRUE(display.calls.empty());
}

TEST(JustOne32, SecondInstanceRetitlesTheFirstWindowAndRaisesTheNext)
{
    FakeTopLevelWindows display;
    ScopedBackend<ITopLevelWindows> scope(display);
    // Its own application window first, then the earlier instance's window.
    display.windows = {{10, "Quorvane"}, {11, "other"}, {20, "QUORVANE"}};
    TPreviousInstance previous = secondInstance("/bin/QUORVANE.EXE");
    EXPECT_EQ(runGuard(previous), 0);
    // Both searches use the same title, and letter case is ignored, so the first finds window 10.
    // Giving that one another title takes it out of the way, and the repeated search then reaches
    // window 20. Without the retitling it would find 10 again and the earlier instance would stay
    // behind.
    const std::vector<std::string> expected = {
        "FindWindowA QUORVANE", "SetWindowTextA 10 something else", "FindWindowA QUORVANE",
        "IsIconic 20", "BringWindowToTop 20"};
    EXPECT_EQ(display.calls, expected);
}

TEST(JustOne32, AMinimizedWindowIsRestoredNotRaised)
{
    FakeTopLevelWindows display;
    ScopedBackend<ITopLevelWindows> scope(display);
    // The third value marks window 20 as minimized, so IsIconic answers true and the restore takes
    // the place of BringWindowToTop.
    display.windows = {{10, "quorvane"}, {20, "Quorvane", true}};
    TPreviousInstance previous = secondInstance("/bin/QUORVANE.EXE");
    EXPECT_EQ(runGuard(previous), 0);
    const std::vector<std::string> expected = {
        "FindWindowA QUORVANE", "SetWindowTextA 10 something else", "FindWindowA QUORVANE",
        "IsIconic 20", "ShowWindow 20 SW_RESTORE"};
    EXPECT_EQ(display.calls, expected);
}

TEST(JustOne32, WithOneOrNoWindowTheSecondInstanceStillEnds)
{
    {
        FakeTopLevelWindows display;
        ScopedBackend<ITopLevelWindows> scope(display);
        // The one window is retitled after the first search, so the second finds nothing and no
        // window is tested or raised.
        display.windows = {{10, "Quorvane"}};
        TPreviousInstance previous = secondInstance("/bin/QUORVANE.EXE");
        EXPECT_EQ(runGuard(previous), 0);
        const std::vector<std::string> expected = {
            "FindWindowA QUORVANE", "SetWindowTextA 10 something else", "FindWindowA QUORVANE"};
        EXPECT_EQ(display.calls, expected);
    }
    {
        FakeTopLevelWindows display;
        ScopedBackend<ITopLevelWindows> scope(display);
        TPreviousInstance previous = secondInstance("/bin/QUORVANE.EXE");
        EXPECT_EQ(runGuard(previous), 0);
        // When the first search fails there is nothing to retitle, yet the second search is still
        // made.
        EXPECT_EQ(display.calls,
                  (std::vector<std::string> {"FindWindowA QUORVANE", "FindWindowA QUORVANE"}));
    }
}

TEST(JustOne32, WithoutATitleNoWindowIsSearchedButTheSecondInstanceEnds)
{
    FakeTopLevelWindows display;
    ScopedBackend<ITopLevelWindows> scope(display);
    // An empty search text would match window 10, because two empty titles count as equal. The
    // lower-case program name gives no title, and the guard has to skip the search altogether.
    display.windows = {{10, ""}, {20, "Quorvane"}};
    TPreviousInstance previous = secondInstance("/usr/bin/quorvane");
    ASSERT_TRUE(previous.Found);
    EXPECT_EQ(runGuard(previous), 0);
    EXPECT_TRUE(display.calls.empty());
}

TEST(JustOne32, SearchesForAtMost255Characters)
{
    FakeTopLevelWindows display;
    ScopedBackend<ITopLevelWindows> scope(display);
    TPreviousInstance previous;
    // Set by hand because Detect could not produce it: ProgramFileName already cuts names to 255
    // characters. Removing ".EXE" leaves 300, and the guard shortens that for the search.
    previous.SetTitle(std::string(300, 'q') + ".EXE");
    previous.Found = true;
    EXPECT_EQ(runGuard(previous), 0);
    // With no windows on the display, the two searches are the whole list.
    ASSERT_EQ(display.calls.size(), 2u);
    EXPECT_EQ(display.calls[0], "FindWindowA " + std::string(255, 'q'));
}

TEST(TopLevelWindows, WithoutADisplayNothingIsFound)
{
    // A display that is not there, for this backend only: it connects at its first call.
    const char* const saved = std::getenv("DISPLAY");
    // Copied, because the pointer from getenv may no longer hold the old value once setenv has
    // changed the variable.
    const std::string previous = saved ? saved : "";
    setenv("DISPLAY", ":65000", 1);
    const auto x11 = MakeXcbTopLevelWindows();
    ScopedBackend<ITopLevelWindows> scope(*x11);
    // Has to be the first call on this backend, made while DISPLAY still names the missing server;
    // after it the environment can be put back.
    EXPECT_EQ(FindWindowA(nullptr, "Quorvane"), NO_TOPWND);
    if (saved)
        setenv("DISPLAY", previous.c_str(), 1);
    else
        unsetenv("DISPLAY");
    EXPECT_EQ(SetWindowTextA(HTOPWND {5}, "something else"), FALSE_);
    EXPECT_EQ(IsIconic(HTOPWND {5}), FALSE_);
    EXPECT_EQ(ShowWindow(HTOPWND {5}, SW_RESTORE), FALSE_);
    EXPECT_EQ(BringWindowToTop(HTOPWND {5}), FALSE_);
    // Only a search by title is supported.
    EXPECT_EQ(FindWindowA("Class", "Quorvane"), NO_TOPWND);
}

TEST(TopLevelWindows, TitlesCompareWithoutRegardToLetterCase)
{
    EXPECT_TRUE(sameTitle("Quorvane", "QUORVANE"));
    EXPECT_TRUE(sameTitle("", ""));
    // Lengths have to agree: neither a trailing space nor a shared beginning is enough for a
    // match.
    EXPECT_FALSE(sameTitle("Quorvane", "Quorvane "));
    EXPECT_FALSE(sameTitle("Quorvane", "Quorvan"));
    EXPECT_FALSE(sameTitle("[", "{")); // '[' + 32 is '{': only letters fold
}
