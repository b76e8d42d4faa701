/*
 * Samples CPU load and the task count from proc files and offers them as registry values computed
 * on reading. startStat stores a baseline in m_previous, and each successful cpuUsage measures
 * from there and moves it on, so everyone who reads the load shares one series of samples.
 * readTimes keeps the stat file open between samples and opens it anew when the descriptor has
 * gone stale. publish ties the methods to values under PerfStats, where reading a start or stop
 * value performs the action.
 */
#include "PerfSource.h"

#include "platform/base/FileRead.h"
#include "platform/base/LittleEndian.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

namespace {

std::vector<BYTE> littleEndian(std::int32_t value)
{
    // Low byte first: 300 becomes 2C 01 00 00, the four bytes publish declares for its values.
    const auto bytes = encodeLittleEndian(value);
    return {bytes.begin(), bytes.end()};
}

} // namespace

std::optional<CpuTimes> parseProcStat(const char* text, std::size_t length)
{
    // The space after cpu rules out the per-processor lines such as "cpu0". The text need not be
    // null-terminated; length bounds each access.
    if (length < 4 || std::memcmp(text, "cpu ", 4) != 0)
        return std::nullopt;
    const char* p = text + 4;
    const char* end = text + length;
    std::uint64_t field[8] = {};
    int count = 0;
    while (count < 10 && p < end && *p != '\n') {
        while (p < end && *p == ' ')
            ++p;
        if (p >= end || *p < '0' || *p > '9')
            break;
        std::uint64_t v = 0;
        while (p < end && *p >= '0' && *p <= '9')
            v = v * 10 + static_cast<std::uint64_t>(*p++ - '0');
        // Fields 9 and 10 (guest, guest_nice) are already inside user and nice.
        if (count < 8)
            field[count] = v;
        ++count;
    }
    // Idle is the fourth field, so fewer give no usable load; a missing iowait or later field
    // stays 0.
    if (count < 4)
        return std::nullopt;
    CpuTimes t;
    // "cpu  100 0 50 800 50 0 0 0" gives idle 850 and total 1000.
    t.idle = field[3] + field[4];
    for (std::uint64_t f : field)
        t.total += f;
    return t;
}

std::optional<std::int32_t> parseLoadAvgTasks(const std::string& text)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    std::int64_t v = 0;
    std::size_t i = slash + 1;
    const std::size_t first = i;
    // Stops as soon as v passes INT32_MAX, so a long run of digits cannot overflow the 64-bit
    // value; the check below then rejects it.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && v <= INT32_MAX)
        v = v * 10 + (text[i++] - '0');
    if (i == first || v > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

PerfSource::PerfSource(const std::string& procRoot)
    : m_statPath(procRoot + "/stat"), m_loadAvgPath(procRoot + "/loadavg")
{
}

PerfSource::~PerfSource()
{
    if (m_statFd >= 0)
        ::close(m_statFd);
}

bool PerfSource::available() const { return ::access(m_statPath.c_str(), R_OK) == 0; }

std::optional<CpuTimes> PerfSource::readTimes()
{
    // The cpu line comes first; 512 bytes hold it on any machine.
    char buffer[512];
    // A plain file (a copied tree, the tests) may have been removed or replaced since it was
    // opened: then it is read again by name, and absent when it is not there.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_statFd < 0) {
            m_statFd = ::open(m_statPath.c_str(), O_RDONLY | O_CLOEXEC);
            if (m_statFd < 0)
                return std::nullopt;
            struct statfs fs {};
            // Asked once per open, which spares the fstat on each sample of a real /proc.
            m_statIsProc = ::fstatfs(m_statFd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
        }
        ssize_t n = 0;
        do
            n = ::pread(m_statFd, buffer, sizeof buffer, 0);
        while (n < 0 && errno == EINTR);
        struct stat st {};
        // A file that was deleted or renamed over has no links left, though its old bytes can
        // still be read through the descriptor.
        if (n >= 0 && (m_statIsProc || (::fstat(m_statFd, &st) == 0 && st.st_nlink > 0)))
            return parseProcStat(buffer, static_cast<std::size_t>(n));
        ::close(m_statFd);
        m_statFd = -1;
    }
    return std::nullopt;
}

void PerfSource::startStat()
{
    m_collecting = true;
    // Empty when the read fails; the next cpuUsage then measures from zero.
    m_previous = readTimes();
}

std::optional<std::int32_t> PerfSource::cpuUsage()
{
    const std::optional<CpuTimes> now = readTimes();
    if (!now)
        return std::nullopt;
    // Without a baseline the counters are measured from 0, which gives the average load since they
    // began.
    const CpuTimes before = m_previous.value_or(CpuTimes {});
    // Moved on before the checks below, so that a reading they reject still becomes the next
    // baseline.
    m_previous = now;
    if (now->total < before.total || now->idle < before.idle) // a counter reset
        return m_lastUsage;
    const std::uint64_t dt = now->total - before.total;
    const std::uint64_t di = now->idle - before.idle;
    // Also keeps the division below from dividing by zero.
    if (dt == 0)
        return m_lastUsage;
    if (di > dt) // idle moved more than the total: inconsistent, take it as a fresh baseline
        return m_lastUsage;
    // Cannot wrap, since di is at most dt here; this also keeps the result within 0..100.
    const std::uint64_t busy = dt - di;
    // Adding half the divisor rounds to nearest: 1 busy of 3 gives 203 / 6 = 33, and 2 of 3 give
    // 403 / 6 = 67.
    m_lastUsage = static_cast<std::int32_t>((busy * 200 + dt) / (dt * 2));
    return m_lastUsage;
}

std::optional<std::int32_t> PerfSource::threads() const
{
    char buffer[256];
    const auto n = ReadFilePrefix(m_loadAvgPath, buffer, sizeof buffer);
    if (!n)
        return std::nullopt;
    // The buffer has no terminator, so the length is passed along.
    return parseLoadAvgTasks(std::string(buffer, *n));
}

void PerfSource::publish(InProcessRegistry& registry)
{
    // Checked once, at registration; a file that appears later needs another publish.
    if (!available())
        return;
    // Wraps a method as a value: calling it runs the method and yields four zero bytes. The
    // lambdas given to it capture this, so the PerfSource must outlive their use by the registry.
    const auto action = [](auto fn) {
        return [fn]() -> std::optional<std::vector<BYTE>> {
            fn();
            return littleEndian(0);
        };
    };
    const std::string key = "PerfStats";
    registry.setDynamicValue(HKEY_DYN_DATA, key + "\\StartSrv", "KERNEL", REG_BINARY, 4,
                             action([this] { startServer(); }));
    registry.setDynamicValue(HKEY_DYN_DATA, key + "\\StartStat", "KERNEL\\CPUUsage", REG_BINARY, 4,
                             action([this] { startStat(); }));
    registry.setDynamicValue(HKEY_DYN_DATA, key + "\\StopSrv", "KERNEL", REG_BINARY, 4,
                             action([this] { stopServer(); }));
    registry.setDynamicValue(HKEY_DYN_DATA, key + "\\StopStat", "KERNEL\\CPUUsage", REG_BINARY, 4,
                             action([this] { stopStat(); }));
    // A statistics file that goes away later reads as absent, as on a machine without /proc:
    // the value is not there, rather than there and failing on every tick.
    registry.setDynamicValue(HKEY_DYN_DATA, key + "\\StatData", "KERNEL\\CPUUsage", REG_BINARY, 4,
                             [this]() -> std::optional<std::vector<BYTE>> {
                                 const auto usage = cpuUsage();
                                 if (!usage)
                                     return std::nullopt;
                                 return littleEndian(*usage);
                             });
    registry.setDynamicValue(HKEY_DYN_DATA, key + "\\StatData", "KERNEL\\Threads", REG_BINARY, 4,
                             [this]() -> std::optional<std::vector<BYTE>> {
                                 const auto count = threads();
                                 if (!count)
                                     return std::nullopt;
                                 return littleEndian(*count);
                             });
}

} // namespace platform
