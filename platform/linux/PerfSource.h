#pragma once
// The Linux performance source behind the registry key "PerfStats": CPU load from the
// aggregate cpu line of <proc>/stat and the task count from <proc>/loadavg.

#include "platform/api/Registry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Jiffy counters of the aggregate "cpu" line.
struct CpuTimes {
    std::uint64_t idle = 0;  // idle + iowait
    std::uint64_t total = 0; // user + nice + system + idle + iowait + irq + softirq + steal
};

// Parses the first "cpu " line of a /proc/stat text. Missing trailing fields count as 0.
std::optional<CpuTimes> parseProcStat(const char* text, std::size_t length);
// The task count after the slash in a /proc/loadavg text ("0.01 0.02 0.00 2/345 6789").
std::optional<std::int32_t> parseLoadAvgTasks(const std::string& text);

class PerfSource {
public:
    explicit PerfSource(const std::string& procRoot);
    ~PerfSource();
    PerfSource(const PerfSource&) = delete;
    PerfSource& operator=(const PerfSource&) = delete;

    // /proc/stat can be read: the statistics exist on this machine.
    bool available() const;

    void startServer() { m_serverRunning = true; }
    void stopServer() { m_serverRunning = false; }
    // Takes the baseline that the next load read is measured from.
    void startStat();
    void stopStat() { m_collecting = false; }
    bool serverRunning() const { return m_serverRunning; }
    bool collecting() const { return m_collecting; }

    // Busy share of all CPU time since the previous read (or the baseline), whole percent
    // 0..100, rounded to nearest. No time passed repeats the previous value; counters that
    // went backwards start a fresh baseline and repeat the previous value. Empty when
    // /proc/stat cannot be read.
    std::optional<std::int32_t> cpuUsage();
    std::optional<std::int32_t> threads() const;

    // Serves this source under HKEY_DYN_DATA\PerfStats in the registry; does nothing when the
    // statistics are not available here, so the key is absent.
    void publish(InProcessRegistry& registry);

private:
    std::optional<CpuTimes> readTimes();

    std::string m_statPath;
    int m_statFd = -1;         // kept open between reads: one pread per sample
    bool m_statIsProc = false; // on procfs, where a file is never removed under us
    std::string m_loadAvgPath;
    std::optional<CpuTimes> m_previous;
    std::int32_t m_lastUsage = 0;
    bool m_serverRunning = false;
    bool m_collecting = false;
};

} // namespace platform
