// The load read through the registry on the real /proc against vmstat over the same
// interval: vmstat starts its interval when it prints its first sample line, and so does
// our baseline; both end at its second line.

#include "platform/linux/PerfSource.h"
#include "registry/WinRegistry.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

using namespace platform;

namespace {

class BusyLoops {
public:
    BusyLoops()
    {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            m_threads.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyLoops()
    {
        m_stop = true;
        for (auto& t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop {false};
    std::vector<std::thread> m_threads;
};

// The busy share vmstat reports for a line "r b swpd free buff cache si so bi bo in cs us sy id
// wa st": 100 - id - wa.
std::optional<int> vmstatBusy(const QString& line)
{
    const QStringList f = line.simplified().split(' ');
    if (f.size() < 17 || !f[0].at(0).isDigit())
        return std::nullopt;
    return 100 - f[14].toInt() - f[15].toInt();
}

struct Pair {
    int ours;
    int reference;
};

std::int32_t readLoad()
{
    TWinRegistry reg(HKEY_DYN_DATA, "PerfStats");
    std::int32_t load = -1;
    EXPECT_EQ(reg.ReadSubKeyBinary("StatData", "KERNEL\\CPUUsage", &load, 4), 4);
    return load;
}

// One interval of `seconds`: our baseline at vmstat's first sample, our read at its second.
std::optional<Pair> measure(int seconds)
{
    PerfSource source("/proc");
    InProcessRegistry registry;
    source.publish(registry);
    ScopedBackend<IRegistry> backend(registry);
    {
        TWinRegistry reg(HKEY_DYN_DATA, "PerfStats");
        std::int32_t scratch = 0;
        reg.ReadSubKeyBinary("StartSrv", "KERNEL", &scratch, 4);
    }

    QProcess vmstat;
    vmstat.start(QStringLiteral("vmstat"),
                 {QStringLiteral("-n"), QString::number(seconds), QStringLiteral("2")});
    if (!vmstat.waitForStarted(5000))
        return std::nullopt;
    int samples = 0;
    std::optional<Pair> result;
    QByteArray pending;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 10);
    while (samples < 2 && std::chrono::steady_clock::now() < deadline) {
        if (!vmstat.canReadLine() && !vmstat.waitForReadyRead(200))
            continue;
        while (vmstat.canReadLine()) {
            const QString line = QString::fromLatin1(vmstat.readLine());
            const auto busy = vmstatBusy(line);
            if (!busy)
                continue;
            ++samples;
            if (samples == 1) {
                TWinRegistry reg(HKEY_DYN_DATA, "PerfStats");
                std::int32_t scratch = 0;
                reg.ReadSubKeyBinary("StartStat", "KERNEL\\CPUUsage", &scratch, 4);
            } else {
                result = Pair {readLoad(), *busy};
            }
        }
    }
    vmstat.waitForFinished(2000);
    return result;
}

// The median of a few repetitions of |ours - reference|, so one disturbed interval on a
// shared machine does not decide.
int medianDifference(const std::vector<Pair>& pairs)
{
    std::vector<int> d;
    for (const Pair& p : pairs)
        d.push_back(std::abs(p.ours - p.reference));
    std::sort(d.begin(), d.end());
    return d[d.size() / 2];
}

TEST(LoadAccuracy, MatchesVmstatUnderFullLoadAndWhenIdle)
{
    if (QProcess::execute(QStringLiteral("vmstat"), {QStringLiteral("-V")}) != 0)
        GTEST_SKIP() << "vmstat is not installed";
    constexpr int kRepetitions = 3;
    constexpr int kSeconds = 2;

    std::vector<Pair> loaded;
    {
        BusyLoops busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int i = 0; i < kRepetitions; ++i)
            if (auto p = measure(kSeconds))
                loaded.push_back(*p);
    }
    std::vector<Pair> idle;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < kRepetitions; ++i)
        if (auto p = measure(kSeconds))
            idle.push_back(*p);

    ASSERT_EQ(loaded.size(), static_cast<std::size_t>(kRepetitions));
    ASSERT_EQ(idle.size(), static_cast<std::size_t>(kRepetitions));
    for (const Pair& p : loaded)
        std::printf("full load: ours %d %%, vmstat %d %%\n", p.ours, p.reference);
    for (const Pair& p : idle)
        std::printf("no load:   ours %d %%, vmstat %d %%\n", p.ours, p.reference);

    EXPECT_LE(medianDifference(loaded), 5);
    EXPECT_LE(medianDifference(idle), 5);
    // Busy loops on every core: both must see a nearly full machine.
    for (const Pair& p : loaded)
        EXPECT_GE(p.ours, 90);
}

} // namespace
