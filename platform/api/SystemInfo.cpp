/*
 * Forwards system queries to the installed ISystemInfo backend; a null record never reaches it.
 */
#include "SystemInfo.h"

namespace platform {

BOOL GetVersionExA(OSVERSIONINFO* info)
{
    // The field starts at 0, so a caller must first set it to 148.
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO))
        return FALSE_;
    return Backend<ISystemInfo>::get().getVersion(*info) ? TRUE_ : FALSE_;
}

void GetSystemInfo(SYSTEM_INFO* info)
{
    if (info)
        Backend<ISystemInfo>::get().getSystemInfo(*info);
}

void GlobalMemoryStatus(MEMORYSTATUS* status)
{
    if (status)
        Backend<ISystemInfo>::get().globalMemoryStatus(*status);
}

} // namespace platform
