// Named mutexes as file locks: one holder per name, released by close or by death, and a
// lock directory that must be private and ours.

#include "platform/api/Mutex.h"
#include "platform/linux/FileLockMutexes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

class MutexTest : public ::testing::Test {
protected:
    TempDir m_runtime;
    // The second argument is the parent folder used when no runtime directory is given. Pointing
    // it at a path that does not exist makes a wrong use of the fallback show up as a failed
    // createMutex. m_runtime must stay declared above, since its path is read here.
    FileLockMutexes m_mutexes {m_runtime.path(), "/nonexistent"};
};

} // namespace

TEST_F(MutexTest, SecondCreatorLearnsThatTheNameExists)
{
    const HANDLE first = m_mutexes.createMutex(true, "QUORVANE.EXE");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(m_mutexes.lastError(), 0u);

    // A second object plays the second program. The hold therefore has to conflict between two
    // objects of one process, which plain fcntl record locks, owned by the process, would not
    // give.
    FileLockMutexes other(m_runtime.path(), "/nonexistent");
    const HANDLE second = other.createMutex(true, "QUORVANE.EXE");
    ASSERT_NE(second, 0u);
    EXPECT_EQ(other.lastError(), ERROR_ALREADY_EXISTS);
    // Closing the second handle leaves the first one's hold alone.
    EXPECT_EQ(other.closeHandle(second), TRUE_);
    // The handle is dropped on purpose and stays open in other. It belongs to a latecomer without
    // the hold, so it must not keep the name taken when first is closed below.
    other.createMutex(true, "QUORVANE.EXE");
    EXPECT_EQ(other.lastError(), ERROR_ALREADY_EXISTS);

    // Names differing in letter case are different mutexes.
    EXPECT_NE(other.createMutex(true, "quorvane.exe"), 0u);
    EXPECT_EQ(other.lastError(), 0u);

    // Once the holder closes its handle the name is free again.
    EXPECT_EQ(m_mutexes.closeHandle(first), TRUE_);
    // A handle is good for one close; the second attempt reports failure.
    EXPECT_EQ(m_mutexes.closeHandle(first), FALSE_);
    FileLockMutexes third(m_runtime.path(), "/nonexistent");
    EXPECT_NE(third.createMutex(true, "QUORVANE.EXE"), 0u);
    EXPECT_EQ(third.lastError(), 0u);

    struct stat st {};
    ASSERT_EQ(::stat((m_runtime.path() + "/quorvane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(MutexTest, AHolderThatIsKilledReleasesTheName)
{
    // The pipe orders the two processes: the parent must not try the name before the child holds
    // it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileLockMutexes mine(m_runtime.path(), "/nonexistent");
        const char ok =
            mine.createMutex(true, "quorvane") != 0 && mine.lastError() == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    // The parent keeps this losing handle open while the child dies, and the same object must
    // still win the name afterwards.
    m_mutexes.createMutex(true, "quorvane");
    EXPECT_EQ(m_mutexes.lastError(), ERROR_ALREADY_EXISTS);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The child has been reaped by now, so its descriptors are closed and the kernel has dropped
    // its lock. No clean-up code ran in the child.
    EXPECT_NE(m_mutexes.createMutex(true, "quorvane"), 0u);
    EXPECT_EQ(m_mutexes.lastError(), 0u);
}

TEST_F(MutexTest, NamesThatAreNoFileNameFail)
{
    // The name becomes part of a file name in the lock directory, "q" giving q.lock, so a slash or
    // a dot name could lead out of it.
    for (const char* name : {"", ".", "..", "a/b", "../escape"}) {
        EXPECT_EQ(m_mutexes.createMutex(true, name), 0u) << name;
        EXPECT_EQ(m_mutexes.lastError(), ERROR_INVALID_NAME) << name;
    }
}

TEST(MutexDirectory, WithoutRuntimeDirAPrivateDirectoryUnderTmp)
{
    TempDir tmp;
    FileLockMutexes mutexes(std::nullopt, tmp.path());
    const std::string dir = tmp.path() + "/quorvane-" + std::to_string(::geteuid());
    EXPECT_EQ(mutexes.lockDirectory(), dir);
    EXPECT_NE(mutexes.createMutex(true, "q"), 0u);
    struct stat st {};
    // lstat, not stat, so that a link to a directory would not pass as the directory itself.
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(MutexDirectory, RefusesALinkAnOpenDirectoryOrOneOfSomebodyElse)
{
    TempDir tmp;
    const std::string dir = tmp.path() + "/quorvane-" + std::to_string(::geteuid());
    TempDir elsewhere;

    // A link planted where the directory goes.
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), dir.c_str()), 0);
    FileLockMutexes linked(std::nullopt, tmp.path());
    EXPECT_EQ(linked.createMutex(true, "q"), 0u);
    EXPECT_EQ(linked.lastError(), ERROR_ACCESS_DENIED);
    struct stat st {};
    EXPECT_NE(::stat((elsewhere.path() + "/q.lock").c_str(), &st), 0) << "followed the link";
    ASSERT_EQ(::unlink(dir.c_str()), 0);

    // A directory others can enter.
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    // mkdir's mode is cut by the umask. Under 077 the folder would come out as 0700 and there
    // would be nothing to refuse.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    FileLockMutexes open(std::nullopt, tmp.path());
    EXPECT_EQ(open.createMutex(true, "q"), 0u);

    // A directory of another user (only root can make one to test with).
    if (::geteuid() == 0) {
        // The mode is put right first, so that the owner is the one thing left to refuse.
        ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
        ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
        FileLockMutexes foreign(std::nullopt, tmp.path());
        EXPECT_EQ(foreign.createMutex(true, "q"), 0u);
    }
}

TEST(MutexDirectory, RefusesALinkInPlaceOfTheLockFile)
{
    TempDir runtime;
    TempDir elsewhere;
    ASSERT_EQ(::mkdir((runtime.path() + "/quorvane").c_str(), 0700), 0);
    const std::string target = elsewhere.path() + "/victim";
    // The target does not exist, so an open with O_CREAT that follows links would create it. The
    // stat at the end looks for just that.
    ASSERT_EQ(::symlink(target.c_str(), (runtime.path() + "/quorvane/q.lock").c_str()), 0);
    FileLockMutexes mutexes(runtime.path(), "/nonexistent");
    EXPECT_EQ(mutexes.createMutex(true, "q"), 0u);
    struct stat st {};
    EXPECT_NE(::stat(target.c_str(), &st), 0) << "created through the link";
}

TEST(MutexCalls, GoThroughTheInstalledBackend)
{
    TempDir runtime;
    FileLockMutexes mutexes(runtime.path(), "/nonexistent");
    ScopedBackend<IMutexes> scope(mutexes);
    const HANDLE h = CreateMutexA(nullptr, TRUE_, "Q.EXE");
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GetLastError(), 0u);
    // This object was never installed. It finds the name taken only if CreateMutexA reached the
    // same lock directory through the installed backend.
    FileLockMutexes other(runtime.path(), "/nonexistent");
    other.createMutex(true, "Q.EXE");
    EXPECT_EQ(other.lastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(CloseHandle(h), TRUE_);
    EXPECT_EQ(CreateMutexA(nullptr, TRUE_, nullptr), 0u);
}
