#pragma once
// The machine's version, processor and memory, from uname, sysconf and /proc/meminfo.

#include "platform/api/SystemInfo.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The pieces of the real backend, separate so tests can feed them texts.

// Major, minor and patch level of a kernel release such as "6.1.0-18-amd64". Missing or
// unreadable parts count as 0.
struct KernelVersion {
    DWORD major = 0;
    DWORD minor = 0;
    DWORD patch = 0;
};
KernelVersion parseKernelRelease(const std::string& release);
// The platform id for a kernel name from uname ("Linux"); unknown kernels get 0xFFFFFFFF.
DWORD platformIdForKernel(const std::string& sysname);
// The processor type code for a machine name from uname ("x86_64", "aarch64", "i686");
// 0 when it has none.
DWORD processorTypeForMachine(const std::string& machine);
// MemTotal and MemAvailable of a /proc/meminfo text, in bytes. A missing MemAvailable
// (kernels before 3.14) counts MemFree + Buffers + Cached instead.
struct MemInfo {
    std::uint64_t total = 0;
    std::uint64_t available = 0;
};
std::optional<MemInfo> parseMemInfo(const std::string& text);

// The real backend, reading meminfo from procRoot (tests pass a directory of their own).
class LinuxSystemInfo final : public ISystemInfo {
public:
    explicit LinuxSystemInfo(std::string procRoot = "/proc");
    bool getVersion(OSVERSIONINFO& info) override;
    void getSystemInfo(SYSTEM_INFO& info) override;
    void globalMemoryStatus(MEMORYSTATUS& status) override;

private:
    std::string m_procRoot;
};

} // namespace platform
