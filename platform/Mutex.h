#pragma once
// Named mutexes between processes (CreateMutexA, GetLastError, CloseHandle). A name is an
// exclusive lock on a file in a private per-user directory; the kernel drops the lock when
// its holder exits, crashed or not.

#include "Backend.h"
#include "Types.h"

#include <map>
#include <optional>
#include <string>

namespace platform {

constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_NAME = 123;

class IMutexes {
public:
    virtual ~IMutexes() = default;
    // A handle to the named mutex, or 0 on failure. Taking it and learning that it existed
    // is one step: lastError() is then ERROR_ALREADY_EXISTS, else 0. The name exists while
    // the handle that created it is open.
    virtual HANDLE createMutex(bool initialOwner, const std::string& name) = 0;
    virtual DWORD lastError() const = 0;
    virtual BOOL closeHandle(HANDLE handle) = 0;
};

HANDLE CreateMutexA(const void* securityAttributes, BOOL initialOwner, const char* name);
DWORD GetLastError();
BOOL CloseHandle(HANDLE handle);

// The real backend. Lock files live in <runtimeDir>/quorvane/, or, without a runtime
// directory, in <tmpDir>/quorvane-<uid>/; that directory is made 0700 and refused when it
// is a link, not ours, or open to others.
class FileLockMutexes final : public IMutexes {
public:
    FileLockMutexes(std::optional<std::string> runtimeDir, std::string tmpDir);
    ~FileLockMutexes() override;
    FileLockMutexes(const FileLockMutexes&) = delete;
    FileLockMutexes& operator=(const FileLockMutexes&) = delete;

    // XDG_RUNTIME_DIR when it is set to an absolute path.
    static std::optional<std::string> runtimeDirFromEnvironment();

    HANDLE createMutex(bool initialOwner, const std::string& name) override;
    DWORD lastError() const override { return m_lastError; }
    BOOL closeHandle(HANDLE handle) override;

    // The directory the lock files go to.
    std::string lockDirectory() const;

private:
    int openLockDirectory();

    std::optional<std::string> m_runtimeDir;
    std::string m_tmpDir;
    std::map<HANDLE, int> m_files; // handle -> open lock file
    HANDLE m_nextHandle = 0x2000;
    DWORD m_lastError = 0;
};

} // namespace platform
