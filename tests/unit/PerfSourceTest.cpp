#include "platform/linux/PerfSource.h"

#include "registry/WinRegistry.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

using namespace platform;

namespace {

// A fake /proc with a stat file whose aggregate line the test rewrites between reads.
class FakeProc {
public:
    FakeProc() { writeLoadAvg("0.10 0.20 0.30 3/412 9999\n"); }
    std::string root() const { return m_dir.path(); }

    // user nice system idle iowait irq softirq steal guest guest_nice
    void writeStat(const std::string& cpuFields)
    {
        std::ofstream(m_dir.file("stat")) << "cpu  " << cpuFields << "\n"
                                          << "cpu0 1 2 3 4 5 6 7 8 0 0\nintr 12345 0 0\n";
    }
    void writeLoadAvg(const std::string& text) { std::ofstream(m_dir.file("loadavg")) << text; }
    void removeStat() { std::remove(m_dir.file("stat").c_str()); }
    // As an atomic writer does: a new file renamed over the old one.
    void replaceStat(const std::string& cpuFields)
    {
        std::ofstream(m_dir.file("stat.new")) << "cpu  " << cpuFields << "\n";
        std::rename(m_dir.file("stat.new").c_str(), m_dir.file("stat").c_str());
    }

private:
    TempDir m_dir;
};

// A source over a fake /proc, published in a registry that the registry calls reach.
class PublishedPerfSource : public ::testing::Test {
protected:
    PerfSource& publish()
    {
        m_source.emplace(proc.root());
        m_source->publish(registry);
        return *m_source;
    }

    FakeProc proc;
    InProcessRegistry registry;

private:
    ScopedBackend<IRegistry> m_backend {registry};
    std::optional<PerfSource> m_source;
};

TEST(PerfSource, LoadIsTheBusyShareSinceThePreviousRead)
{
    struct Step {
        const char* label;
        const char* fields;
        std::int32_t expected;
    };
    // Each step is measured against the one before it.
    const Step steps[] = {
        {"all idle", "100 0 100 1000 0 0 0 0 0 0", 0},
        {"half busy in user", "150 0 100 1050 0 0 0 0 0 0", 50},
        {"iowait counts as idle", "150 0 100 1050 100 0 0 0 0 0", 0},
        {"steal counts as busy", "150 0 100 1075 100 0 0 75 0 0", 75},
        {"irq, softirq and nice are busy", "160 10 110 1075 100 10 10 75 0 0", 100},
        {"guest is inside user, not added", "161 10 110 1078 100 10 10 75 500 500", 25},
        {"no time passed repeats the last value", "161 10 110 1078 100 10 10 75 500 500", 25},
        {"rounds to nearest: 2 of 3 busy", "163 10 110 1079 100 10 10 75 500 500", 67},
        {"counters going back give a fresh baseline", "1 0 1 10 0 0 0 0 0 0", 67},
        {"measured from the fresh baseline", "2 0 1 19 0 0 0 0 0 0", 10},
        {"only four fields", "3 0 1 28", 10},
    };
    FakeProc proc;
    proc.writeStat("100 0 100 900 0 0 0 0 0 0");
    PerfSource source(proc.root());
    ASSERT_TRUE(source.available());
    source.startStat();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        proc.writeStat(s.fields);
        const auto usage = source.cpuUsage();
        ASSERT_TRUE(usage.has_value());
        EXPECT_EQ(*usage, s.expected);
        EXPECT_GE(*usage, 0);
        EXPECT_LE(*usage, 100);
    }
}

TEST(PerfSource, ParserRejectsWhatIsNotTheAggregateLine)
{
    for (const std::string text :
         {"", "cpu0 1 2 3 4\n", "cpu  1 2\n", "intr 1 2 3 4 5\n", "cpu  x y z w\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseProcStat(text.data(), text.size()).has_value());
    }
    EXPECT_EQ(parseLoadAvgTasks("0.00 0.01 0.05 1/123 4567\n"), 123);
    EXPECT_FALSE(parseLoadAvgTasks("0.00 0.01 0.05\n").has_value());
    EXPECT_FALSE(parseLoadAvgTasks("0.00 0.01 0.05 1/ 4567\n").has_value());
    EXPECT_FALSE(parseLoadAvgTasks("1/99999999999\n").has_value());
}

TEST_F(PublishedPerfSource, ServesTheStatisticsThroughTheRegistryProtocol)
{
    proc.writeStat("100 0 100 900 0 0 0 0 0 0");
    const PerfSource& source = publish();

    std::int32_t scratch = 0;
    {
        TWinRegistry reg(HKEY_DYN_DATA, "PerfStats");
        EXPECT_EQ(reg.ReadSubKeyBinary("StartSrv", "KERNEL", &scratch, 4), 4);
        EXPECT_EQ(reg.ReadSubKeyBinary("StartStat", "KERNEL\\CPUUsage", &scratch, 4), 4);
    }
    EXPECT_TRUE(source.serverRunning());
    EXPECT_TRUE(source.collecting());

    proc.writeStat("130 0 100 970 0 0 0 0 0 0"); // 30 busy of 100
    std::int32_t load = -1;
    std::int32_t threads = -1;
    {
        TWinRegistry reg(HKEY_DYN_DATA, "PerfStats");
        EXPECT_EQ(reg.ReadSubKeyBinary("StatData", "KERNEL\\CPUUsage", &load, 4), 4);
        EXPECT_EQ(reg.ReadSubKeyBinary("StatData", "KERNEL\\Threads", &threads, 4), 4);
        EXPECT_EQ(reg.ReadSubKeyBinary("StopSrv", "KERNEL", &scratch, 4), 4);
        EXPECT_EQ(reg.ReadSubKeyBinary("StopStat", "KERNEL\\CPUUsage", &scratch, 4), 4);
    }
    EXPECT_EQ(load, 30);
    EXPECT_EQ(threads, 412);
    EXPECT_FALSE(source.serverRunning());
    EXPECT_FALSE(source.collecting());
}

TEST_F(PublishedPerfSource, WithoutProcTheKeyIsAbsentAndEveryReadGivesNothing)
{
    proc.removeStat();
    publish();
    EXPECT_FALSE(registry.keyExists(HKEY_DYN_DATA, "PerfStats"));

    TWinRegistry reg(HKEY_DYN_DATA, "PerfStats");
    std::int32_t value = 5;
    for (const char* sub : {"StartSrv", "StartStat", "StatData", "StopSrv", "StopStat"})
        EXPECT_EQ(reg.ReadSubKeyBinary(sub, "KERNEL\\CPUUsage", &value, 4), 0) << sub;
    EXPECT_EQ(value, 5);
}

// /proc going away after start-up (a chroot, an unmounted /proc) reads as it does when it was
// never there: nothing, and no error on every tick.
TEST_F(PublishedPerfSource, AStatisticsFileThatGoesAwayLaterReadsAsAbsentWithoutAnError)
{
    proc.writeStat("100 0 100 900 0 0 0 0 0 0");
    publish();
    TWinRegistry reg(HKEY_DYN_DATA, "PerfStats");
    std::int32_t value = 5;
    ASSERT_EQ(reg.ReadSubKeyBinary("StartStat", "KERNEL\\CPUUsage", &value, 4), 4);

    proc.removeStat();
    std::remove((proc.root() + "/loadavg").c_str());
    value = 5;
    EXPECT_EQ(reg.ReadSubKeyBinary("StatData", "KERNEL\\CPUUsage", &value, 4), 0);
    EXPECT_EQ(reg.ReadSubKeyBinary("StatData", "KERNEL\\Threads", &value, 4), 0);
    EXPECT_EQ(value, 5);

    // Back again: the load is measured from the last baseline that was taken.
    proc.writeStat("130 0 100 970 0 0 0 0 0 0");
    EXPECT_EQ(reg.ReadSubKeyBinary("StatData", "KERNEL\\CPUUsage", &value, 4), 4);
    EXPECT_EQ(value, 30);

    // Replaced by another file: the new one is read at once, with no absent read between.
    proc.replaceStat("140 0 100 1060 0 0 0 0 0 0");
    EXPECT_EQ(reg.ReadSubKeyBinary("StatData", "KERNEL\\CPUUsage", &value, 4), 4);
    EXPECT_EQ(value, 10);
}

} // namespace
