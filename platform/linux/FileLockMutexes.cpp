#include "FileLockMutexes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
};

bool privateDirectoryOfOurs(int dirFd)
{
    struct stat st {};
    return ::fstat(dirFd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

FileLockMutexes::FileLockMutexes(std::optional<std::string> runtimeDir, std::string tmpDir)
    : m_runtimeDir(std::move(runtimeDir)), m_tmpDir(std::move(tmpDir))
{
}

FileLockMutexes::~FileLockMutexes()
{
    for (const auto& [handle, fd] : m_files)
        ::close(fd);
}

std::optional<std::string> FileLockMutexes::runtimeDirFromEnvironment()
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    // The XDG base directory rules say to ignore a relative path.
    if (!dir || dir[0] != '/')
        return std::nullopt;
    return std::string(dir);
}

std::string FileLockMutexes::lockDirectory() const
{
    if (m_runtimeDir)
        return *m_runtimeDir + "/quorvane";
    return m_tmpDir + "/quorvane-" + std::to_string(::geteuid());
}

int FileLockMutexes::openLockDirectory()
{
    const std::string dir = lockDirectory();
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return -1;
    // O_NOFOLLOW: a link planted in place of the directory is refused, not followed.
    Fd dirFd {::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (dirFd.fd < 0)
        return -1;
    // Checked on the open directory itself, so it cannot be swapped after the check.
    if (!privateDirectoryOfOurs(dirFd.fd)) {
        errno = EACCES;
        return -1;
    }
    return dirFd.release();
}

HANDLE FileLockMutexes::createMutex(bool, const std::string& name)
{
    // The name becomes one file name in the lock directory.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
        m_lastError = ERROR_INVALID_NAME;
        return 0;
    }
    Fd dirFd {openLockDirectory()};
    if (dirFd.fd < 0) {
        m_lastError = ERROR_ACCESS_DENIED;
        return 0;
    }
    const std::string fileName = name + ".lock";
    Fd file {::openat(dirFd.fd, fileName.c_str(),
                      O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600)};
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_lastError = ERROR_ACCESS_DENIED;
        return 0;
    }
    // The first handle holds the lock for as long as it is open; a later one only learns
    // that the name exists. flock (not fcntl) locks belong to the open file, so closing
    // that later handle leaves the first one's lock alone, also within one process.
    bool exists = false;
    while (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            m_lastError = ERROR_ACCESS_DENIED;
            return 0;
        }
        exists = true;
        break;
    }
    const HANDLE handle = m_nextHandle += 4;
    m_files[handle] = file.release();
    m_lastError = exists ? ERROR_ALREADY_EXISTS : 0;
    return handle;
}

BOOL FileLockMutexes::closeHandle(HANDLE handle)
{
    const auto it = m_files.find(handle);
    if (it == m_files.end())
        return FALSE_;
    ::close(it->second);
    m_files.erase(it);
    return TRUE_;
}

} // namespace platform
