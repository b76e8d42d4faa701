#pragma once
// Named mutexes as flock()ed files.

#include "platform/api/Mutex.h"

#include <map>
#include <optional>
#include <string>

namespace platform {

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
