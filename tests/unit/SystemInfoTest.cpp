// The system queries' parsers and the meminfo reader.

#include "platform/api/SystemInfo.h"
#include "platform/linux/LinuxSystemInfo.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;

// All three fields are compared for each string, so a part that is missing or not a number must
// come out as 0. In "6.x.3" the bad minor also stops the patch from being taken: the result is 6,
// 0, 0 and the 3 is not used.
TEST(KernelRelease, GivesMajorMinorAndPatchLevel)
{
    struct Case {
        const char* release;
        DWORD major, minor, patch;
    };
    const Case cases[] = {
        {"6.18.44-fc-v1782", 6, 18, 44},
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.0", 5, 15, 0},
        {"4.19", 4, 19, 0},
        {"3", 3, 0, 0},
        {"6.8.12+rpt-rpi-v8", 6, 8, 12},
        {"", 0, 0, 0},
        {"custom", 0, 0, 0},
        {"6.x.3", 6, 0, 0},
        {"99999999999.1.1", 0, 0, 0}, // too big for the field: nothing made up
    };
    for (const Case& c : cases) {
        const KernelVersion v = parseKernelRelease(c.release);
        EXPECT_EQ(v.major, c.major) << c.release;
        EXPECT_EQ(v.minor, c.minor) << c.release;
        EXPECT_EQ(v.patch, c.patch) << c.release;
    }
}

TEST(MachineNames, MapToProcessorTypes)
{
    EXPECT_EQ(processorTypeForMachine("x86_64"), PROCESSOR_AMD_X8664);
    EXPECT_EQ(processorTypeForMachine("aarch64"), PROCESSOR_ARM64);
    EXPECT_EQ(processorTypeForMachine("i686"), PROCESSOR_INTEL_PENTIUM);
    EXPECT_EQ(processorTypeForMachine("i586"), PROCESSOR_INTEL_PENTIUM);
    EXPECT_EQ(processorTypeForMachine("i486"), PROCESSOR_INTEL_486);
    EXPECT_EQ(processorTypeForMachine("i386"), PROCESSOR_INTEL_386);
    // A machine name with no processor type in the table gives 0, so callers can tell it from
    // every type listed above.
    EXPECT_EQ(processorTypeForMachine("riscv64"), 0u);
    EXPECT_EQ(platformIdForKernel("Linux"), VER_PLATFORM_LINUX);
    // Another kernel is no platform the report knows, and none of the old ones.
    for (DWORD old : {VER_PLATFORM_WIN32s, VER_PLATFORM_WIN32_WINDOWS, VER_PLATFORM_WIN32_NT,
                      VER_PLATFORM_LINUX})
        EXPECT_NE(platformIdForKernel("FreeBSD"), old);
}

TEST(MemInfo, TakesTotalAndAvailableInBytes)
{
    // MemFree and Buffers are here to mislead: if they were summed although MemAvailable is
    // present, the result would be 23598528 kB and not 23947488 kB.
    const auto info = parseMemInfo("MemTotal:       24683548 kB\n"
                                   "MemFree:        23597528 kB\n"
                                   "MemAvailable:   23947488 kB\n"
                                   "Buffers:           1000 kB\n");
    ASSERT_TRUE(info);
    // The ull suffix keeps the product in 64 bits: 24683548 * 1024 is 25275953152, which does not
    // fit in 32.
    EXPECT_EQ(info->total, 24683548ull * 1024);
    EXPECT_EQ(info->available, 23947488ull * 1024);
}

TEST(MemInfo, OldKernelsWithoutMemAvailableCountFreeBuffersAndCache)
{
    const auto info = parseMemInfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 20 kB\n"
                                   "Cached: 3 kB\n");
    ASSERT_TRUE(info);
    // Without MemAvailable the estimate is 100 + 20 + 3 = 123 kB.
    EXPECT_EQ(info->available, 123ull * 1024);
}

TEST(MemInfo, WithoutTotalThereIsNothing)
{
    EXPECT_FALSE(parseMemInfo(""));
    EXPECT_FALSE(parseMemInfo("MemAvailable: 5 kB\n"));
    EXPECT_FALSE(parseMemInfo("MemTotal: lots\n"));
    // Twenty nines are more than 64 bits hold, so the total counts as absent and is not wrapped or
    // capped.
    EXPECT_FALSE(parseMemInfo("MemTotal: 99999999999999999999 kB\n"));
}

TEST(LinuxSystemInfo, ReadsMeminfoBelowItsProcRoot)
{
    TempDir proc;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the reader opens it.
    std::ofstream(proc.file("meminfo")) << "MemTotal: 32768 kB\nMemAvailable: 1 kB\n";
    LinuxSystemInfo source(proc.path());
    MEMORYSTATUS status;
    source.globalMemoryStatus(status);
    EXPECT_EQ(status.dwTotalPhys, 33554432u);
    EXPECT_EQ(status.dwAvailPhys, 1024u);

    LinuxSystemInfo noProc(proc.file("missing"));
    // Both fields start at 77, so the zeros below prove that a failed read writes them and does
    // not just leave them alone.
    status.dwTotalPhys = status.dwAvailPhys = 77;
    noProc.globalMemoryStatus(status);
    EXPECT_EQ(status.dwTotalPhys, 0u);
    EXPECT_EQ(status.dwAvailPhys, 0u);
}

TEST(LinuxSystemInfo, ThisMachineReportsItsOwnKernelAndProcessors)
{
    LinuxSystemInfo thisMachine;
    // Declared after thisMachine and so destroyed before it: the backend outlives the scope that
    // refers to it.
    ScopedBackend<ISystemInfo> scope(thisMachine);
    OSVERSIONINFO version;
    // The size has to be set before the call, which refuses a structure with another size, as the
    // end of this test shows.
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_EQ(GetVersionExA(&version), TRUE_);
    EXPECT_EQ(version.dwPlatformId, VER_PLATFORM_LINUX);
    EXPECT_GE(version.dwMajorVersion, 3u);
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    EXPECT_GE(system.dwNumberOfProcessors, 1u);
#if defined(__x86_64__)
    EXPECT_EQ(system.dwProcessorType, PROCESSOR_AMD_X8664);
#elif defined(__aarch64__)
    EXPECT_EQ(system.dwProcessorType, PROCESSOR_ARM64);
#endif
    // A caller that gives the wrong structure size is refused, as the old call did.
    OSVERSIONINFO wrong;
    wrong.dwOSVersionInfoSize = 20;
    EXPECT_EQ(GetVersionExA(&wrong), FALSE_);
}
