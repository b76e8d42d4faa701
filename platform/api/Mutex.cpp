/*
 * Forwards the mutex calls to the installed backend, which also keeps the error code that
 * GetLastError reads afterwards.
 */
#include "Mutex.h"

namespace platform {

HANDLE CreateMutexA(const void*, BOOL initialOwner, const char* name)
{
    return Backend<IMutexes>::get().createMutex(initialOwner != 0, name ? name : "");
}

DWORD GetLastError() { return Backend<IMutexes>::get().lastError(); }

BOOL CloseHandle(HANDLE handle) { return Backend<IMutexes>::get().closeHandle(handle); }

} // namespace platform
