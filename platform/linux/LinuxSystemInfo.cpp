/*
 * Fills the version, processor and memory structures from uname, sysconf and the meminfo file
 * below m_procRoot. The methods of LinuxSystemInfo fetch the raw text or number and leave its
 * meaning to free functions that touch no system state. Only getVersion reports failure; the other
 * two fall back to fixed values, one processor, type 0 or zero bytes of memory. Nothing is cached,
 * so each call asks the system again.
 */
#include "LinuxSystemInfo.h"

#include "platform/base/FileRead.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <limits>
#include <sstream>

namespace platform {

namespace {

// Reads a decimal number at pos and moves past it; 0 when there is none.
DWORD takeNumber(const std::string& text, std::size_t& pos)
{
    DWORD value = 0;
    const char* begin = text.data() + pos;
    const char* end = text.data() + text.size();
    // from_chars takes neither sign nor leading space. A number too large for DWORD is an error as
    // well: the result is 0 and pos stays on its first digit.
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc())
        return 0;
    pos += static_cast<std::size_t>(stop - begin);
    return value;
}

// The whole of a small /proc file; empty when there is none.
std::string readFile(const std::string& path)
{
    std::string text;
    // No size limit of its own. A failed read gives the same empty text as an empty file, which
    // parseMemInfo turns into no result.
    if (ReadRegularFile(path, text, std::numeric_limits<std::int64_t>::max()) != ReadStatus::Ok)
        return {};
    return text;
}

} // namespace

KernelVersion parseKernelRelease(const std::string& release)
{
    KernelVersion version;
    std::size_t pos = 0;
    DWORD* parts[] = {&version.major, &version.minor, &version.patch};
    // Stops at the first part that does not fit and leaves the rest 0. "6.1.0-18-amd64" gives 6,
    // 1, 0; "6.8-rc1" gives 6, 8, 0, because a '-' stands where the second dot should be. After an
    // overflowing part pos still points at a digit, so the loop ends there too.
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= release.size() || release[pos] != '.')
                break;
            ++pos;
        }
        // The cast matters: isdigit is undefined for negative char values.
        if (pos >= release.size() || !std::isdigit(static_cast<unsigned char>(release[pos])))
            break;
        *parts[i] = takeNumber(release, pos);
    }
    return version;
}

DWORD platformIdForKernel(const std::string& sysname)
{
    return sysname == "Linux" ? VER_PLATFORM_LINUX : 0xFFFFFFFFu;
}

DWORD processorTypeForMachine(const std::string& machine)
{
    // The comparison is exact and case-sensitive; some architectures go by two names.
    if (machine == "x86_64" || machine == "amd64")
        return PROCESSOR_AMD_X8664;
    if (machine == "aarch64" || machine == "arm64")
        return PROCESSOR_ARM64;
    if (machine == "i386")
        return PROCESSOR_INTEL_386;
    if (machine == "i486")
        return PROCESSOR_INTEL_486;
    if (machine == "i586" || machine == "i686")
        return PROCESSOR_INTEL_PENTIUM;
    return 0;
}

std::optional<MemInfo> parseMemInfo(const std::string& text)
{
    // Optional, so that a value of 0 in the text differs from a missing line.
    std::optional<std::uint64_t> total;
    std::optional<std::uint64_t> available;
    std::optional<std::uint64_t> memFree;
    std::optional<std::uint64_t> buffers;
    std::optional<std::uint64_t> cached;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, colon);
        // Skips the padding: "MemTotal:       16384 kB" is read from the 1, and from_chars stops
        // at the space before the unit, giving 16777216 bytes.
        std::size_t pos = line.find_first_not_of(' ', colon + 1);
        if (pos == std::string::npos)
            continue;
        std::uint64_t kb = 0;
        const auto parsed = std::from_chars(line.data() + pos, line.data() + line.size(), kb);
        // The limit keeps the multiplication below from wrapping; such a line counts as missing.
        if (parsed.ec != std::errc() || kb > UINT64_MAX / 1024)
            continue;
        // Values are in kB (the only unit the kernel writes there).
        const std::uint64_t bytes = kb * 1024;
        if (key == "MemTotal")
            total = bytes;
        else if (key == "MemAvailable")
            available = bytes;
        else if (key == "MemFree")
            memFree = bytes;
        else if (key == "Buffers")
            buffers = bytes;
        else if (key == "Cached")
            cached = bytes;
    }
    if (!total)
        return std::nullopt;
    MemInfo info;
    info.total = *total;
    // A reported 0 is kept. Without the line, MemFree 1000 kB and Cached 500 kB with no Buffers
    // make 1500 kB.
    if (available)
        info.available = *available;
    else
        info.available = memFree.value_or(0) + buffers.value_or(0) + cached.value_or(0);
    return info;
}

LinuxSystemInfo::LinuxSystemInfo(std::string procRoot) : m_procRoot(std::move(procRoot)) {}

bool LinuxSystemInfo::getVersion(OSVERSIONINFO& info)
{
    utsname names {};
    // On failure info is left untouched.
    if (uname(&names) != 0)
        return false;
    const KernelVersion version = parseKernelRelease(names.release);
    info.dwMajorVersion = version.major;
    info.dwMinorVersion = version.minor;
    info.dwBuildNumber = version.patch;
    info.dwPlatformId = platformIdForKernel(names.sysname);
    info.szCSDVersion[0] = '\0';
    return true;
}

void LinuxSystemInfo::getSystemInfo(SYSTEM_INFO& info)
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on error; the count reported is at least 1.
    info.dwNumberOfProcessors = online > 0 ? static_cast<DWORD>(online) : 1;
    utsname names {};
    info.dwProcessorType = uname(&names) == 0 ? processorTypeForMachine(names.machine) : 0;
}

void LinuxSystemInfo::globalMemoryStatus(MEMORYSTATUS& status)
{
    // No /proc: both counts stay 0 rather than anything made up.
    const std::optional<MemInfo> info = parseMemInfo(readFile(m_procRoot + "/meminfo"));
    status.dwTotalPhys = info ? info->total : 0;
    status.dwAvailPhys = info ? info->available : 0;
}

} // namespace platform
