// The single-instance guard: names from the program file, detection through the mutex, and
// the window searches that end a second instance.

#include "components/Just1_32.h"
#include "platform/Exceptions.h"
#include "platform/Mutex.h"
#include "platform/Process.h"
#include "platform/TopLevelWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <vector>

using namespace platform;

namespace {

// Mutex names held by "other processes" and the calls this process makes.
class FakeMutexes final : public IMutexes {
public:
    HANDLE createMutex(bool initialOwner, const std::string& name) override
    {
        created.push_back(name);
        initialOwners.push_back(initialOwner);
        if (fail) {
            m_error = ERROR_ACCESS_DENIED;
            return 0;
        }
        m_error = heldElsewhere.count(name) ? ERROR_ALREADY_EXISTS : 0;
        return nextHandle += 8;
    }
    DWORD lastError() const override { return m_error; }
    BOOL closeHandle(HANDLE handle) override
    {
        closed.push_back(handle);
        return TRUE_;
    }

    std::map<std::string, bool> heldElsewhere;
    bool fail = false;
    HANDLE nextHandle = 0x40;
    std::vector<std::string> created;
    std::vector<bool> initialOwners;
    std::vector<HANDLE> closed;

private:
    DWORD m_error = 0;
};

// A display with windows in search order; records every call.
class FakeTopLevelWindows final : public ITopLevelWindows {
public:
    struct Window {
        std::uint32_t id;
        std::string title;
        bool iconic = false;
    };

    HTOPWND findWindow(const std::string& title) override
    {
        calls.push_back("FindWindowA " + title);
        for (const Window& w : windows)
            if (sameTitle(w.title, title))
                return HTOPWND{w.id};
        return NO_TOPWND;
    }
    BOOL setWindowText(HTOPWND window, const std::string& text) override
    {
        calls.push_back("SetWindowTextA " + idOf(window) + " " + text);
        find(window).title = text;
        return TRUE_;
    }
    BOOL isIconic(HTOPWND window) override
    {
        calls.push_back("IsIconic " + idOf(window));
        return find(window).iconic ? TRUE_ : FALSE_;
    }
    BOOL restore(HTOPWND window) override
    {
        calls.push_back("ShowWindow " + idOf(window) + " SW_RESTORE");
        return TRUE_;
    }
    BOOL bringToTop(HTOPWND window) override
    {
        calls.push_back("BringWindowToTop " + idOf(window));
        return TRUE_;
    }

    std::vector<Window> windows;
    std::vector<std::string> calls;

private:
    static std::string idOf(HTOPWND w) { return std::to_string(static_cast<std::uint32_t>(w)); }
    Window& find(HTOPWND w)
    {
        for (Window& window : windows)
            if (window.id == static_cast<std::uint32_t>(w))
                return window;
        throw std::logic_error("no such window");
    }
};

// Runs the guard as the main form's data does; returns the exit code of a halt, or -1.
int runGuard(TPreviousInstance& previous)
{
    TPreviousInstance* const saved = PreviousInstance;
    PreviousInstance = &previous;
    int exitCode = -1;
    try {
        TJustOne32 guard(nullptr);
    } catch (const HaltRequest& halt) {
        exitCode = halt.exitCode;
    }
    PreviousInstance = saved;
    return exitCode;
}

TPreviousInstance secondInstance(const std::string& programPath)
{
    FakeMutexes mutexes;
    ScopedBackend<IMutexes> scope(mutexes);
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
    EXPECT_EQ(ProgramFileName("/x/" + std::string(300, 'n')), std::string(255, 'n'));
}

TEST(PreviousInstance, TitleIsTheFileNameLessFourCharactersWhenItHoldsDotEXE)
{
    struct Case {
        const char* fileName;
        const char* title;
    };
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
    EXPECT_EQ(previous.MutexHandle, 0u);
    EXPECT_EQ(mutexes.closed, std::vector<HANDLE>{0x48});
}

TEST(PreviousInstance, WithoutAMutexTheProgramRunsAsFirstInstance)
{
    FakeMutexes mutexes;
    ScopedBackend<IMutexes> scope(mutexes);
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
    const std::string fileName = ProgramFileName(ProgramFilePath());
    ASSERT_FALSE(fileName.empty());
    {
        FakeMutexes mutexes;
        ScopedBackend<IMutexes> scope(mutexes);
        {
            Just1_32Unit unit;
            ASSERT_NE(PreviousInstance, nullptr);
            EXPECT_FALSE(PreviousInstance->Found);
            EXPECT_EQ(mutexes.created, std::vector<std::string>{fileName});
            EXPECT_TRUE(mutexes.closed.empty());
        }
        EXPECT_EQ(mutexes.closed, std::vector<HANDLE>{0x48});
        EXPECT_EQ(PreviousInstance->MutexHandle, 0u);
    }
    {
        // A second instance closed its handle in Detect; the finalization closes nothing.
        FakeMutexes mutexes;
        ScopedBackend<IMutexes> scope(mutexes);
        mutexes.heldElsewhere[fileName] = true;
        { Just1_32Unit unit; }
        EXPECT_EQ(mutexes.closed, std::vector<HANDLE>{0x48});
    }
}

TEST(JustOne32, FirstInstanceSearchesNothingAndGoesOn)
{
    FakeMutexes mutexes;
    ScopedBackend<IMutexes> mutexScope(mutexes);
    FakeTopLevelWindows display;
    ScopedBackend<ITopLevelWindows> displayScope(display);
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
    const std::vector<std::string> expected = {
        "FindWindowA QUORVANE", "SetWindowTextA 10 something else", "FindWindowA QUORVANE",
        "IsIconic 20", "BringWindowToTop 20"};
    EXPECT_EQ(display.calls, expected);
}

TEST(JustOne32, AMinimizedWindowIsRestoredNotRaised)
{
    FakeTopLevelWindows display;
    ScopedBackend<ITopLevelWindows> scope(display);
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
        EXPECT_EQ(display.calls,
                  (std::vector<std::string>{"FindWindowA QUORVANE", "FindWindowA QUORVANE"}));
    }
}

TEST(JustOne32, WithoutATitleNoWindowIsSearchedButTheSecondInstanceEnds)
{
    FakeTopLevelWindows display;
    ScopedBackend<ITopLevelWindows> scope(display);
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
    previous.SetTitle(std::string(300, 'q') + ".EXE");
    previous.Found = true;
    EXPECT_EQ(runGuard(previous), 0);
    ASSERT_EQ(display.calls.size(), 2u);
    EXPECT_EQ(display.calls[0], "FindWindowA " + std::string(255, 'q'));
}

TEST(TopLevelWindows, WithoutADisplayNothingIsFound)
{
    // Runs without an X server: the unit tier has no display.
    setenv("DISPLAY", ":65000", 1);
    EXPECT_EQ(FindWindowA(nullptr, "Quorvane"), NO_TOPWND);
    EXPECT_EQ(SetWindowTextA(HTOPWND{5}, "something else"), FALSE_);
    EXPECT_EQ(IsIconic(HTOPWND{5}), FALSE_);
    EXPECT_EQ(ShowWindow(HTOPWND{5}, SW_RESTORE), FALSE_);
    EXPECT_EQ(BringWindowToTop(HTOPWND{5}), FALSE_);
    // Only a search by title is supported.
    EXPECT_EQ(FindWindowA("Class", "Quorvane"), NO_TOPWND);
}

TEST(TopLevelWindows, TitlesCompareWithoutRegardToLetterCase)
{
    EXPECT_TRUE(sameTitle("Quorvane", "QUORVANE"));
    EXPECT_TRUE(sameTitle("", ""));
    EXPECT_FALSE(sameTitle("Quorvane", "Quorvane "));
    EXPECT_FALSE(sameTitle("Quorvane", "Quorvan"));
    EXPECT_FALSE(sameTitle("[", "{")); // '[' + 32 is '{': only letters fold
}
