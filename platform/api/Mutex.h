#pragma once
// Named mutexes between processes (CreateMutexA, GetLastError, CloseHandle). A name is an
// exclusive lock on a file in a private per-user directory; the kernel drops the lock when
// its holder exits, crashed or not.

#include "platform/base/Backend.h"
#include "platform/base/Types.h"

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

} // namespace platform
