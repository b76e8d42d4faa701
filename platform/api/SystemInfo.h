#pragma once
// System queries: the operating-system version, the processor and the physical memory.

#include "platform/base/Backend.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Platform ids. The three old ones, and our own for a Linux kernel.
constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr DWORD VER_PLATFORM_LINUX = 0x4C58;

// Processor type codes. The old ones, and codes of our own for the 64-bit architectures
// (the numbers their executable formats are known by elsewhere).
constexpr DWORD PROCESSOR_INTEL_386 = 386;
constexpr DWORD PROCESSOR_INTEL_486 = 486;
constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;
constexpr DWORD PROCESSOR_MIPS_R4000 = 4000;
constexpr DWORD PROCESSOR_ALPHA_21064 = 21064;
constexpr DWORD PROCESSOR_AMD_X8664 = 8664;
constexpr DWORD PROCESSOR_ARM64 = 0xAA64;

struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize = 0;
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    char szCSDVersion[128] = {};
};
static_assert(sizeof(OSVERSIONINFO) == 148);

struct SYSTEM_INFO {
    DWORD dwNumberOfProcessors = 0;
    DWORD dwProcessorType = 0;
};

// Byte counts are 64 bits wide: machines have far more than 4 GB now.
struct MEMORYSTATUS {
    DWORD dwLength = 0;
    std::uint64_t dwTotalPhys = 0;
    std::uint64_t dwAvailPhys = 0;
};

// What the machine reports, in the old calls' terms.
class ISystemInfo {
public:
    virtual ~ISystemInfo() = default;
    virtual bool getVersion(OSVERSIONINFO& info) = 0;
    virtual void getSystemInfo(SYSTEM_INFO& info) = 0;
    virtual void globalMemoryStatus(MEMORYSTATUS& status) = 0;
};

BOOL GetVersionExA(OSVERSIONINFO* info);
void GetSystemInfo(SYSTEM_INFO* info);
void GlobalMemoryStatus(MEMORYSTATUS* status);

} // namespace platform
