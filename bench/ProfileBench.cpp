// Settings-file cost against its size: the eleven reads of start-up (the main form's seven,
// then the statistics window's four) and the six writes of Properties OK, each beside the
// floor of touching the file once. The files hold the program's keys at the end, after either
// blank lines (the most lines for the size) or distinct keys of another section (the most
// entries to index); the largest is over the size limit, so it shows the cost of turning a
// huge file away. Arguments: size in bytes, then 0 for blank lines or 1 for keys.

#include "platform/api/PrivateProfile.h"
#include "platform/linux/FileProfile.h"
#include "settings/IniFile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr std::int64_t kLimit = platform::kMaxProfileSize;

QTemporaryDir* g_dir = nullptr;

std::string fileFor(std::int64_t size, std::int64_t keys)
{
    return (keys ? "keys" : "blank") + std::to_string(size) + ".ini";
}

std::string pathFor(std::int64_t size, std::int64_t keys)
{
    return g_dir->path().toStdString() + "/" + fileFor(size, keys);
}

void makeFile(std::int64_t size, std::int64_t keys)
{
    const std::string ours = "[Settings]\nFrequency=4\nStyle=1\nAlwaysOnTop=1\nStartStats=0\n"
                             "ForegroundColor=9\nBackgroundColor=15\n"
                             "[Desktop]\nTop=100\nLeft=200\nHeight=67\nWidth=364\n";
    const auto padding = static_cast<std::size_t>(size) - ours.size();
    std::string text;
    if (keys) {
        text = "[Pad]\n";
        for (int i = 0; text.size() + 24 < padding; ++i)
            text += "Key" + std::to_string(i) + "=" + std::to_string(i % 100) + "\n";
    }
    text.resize(padding, '\n');
    text += ours;
    std::ofstream(pathFor(size, keys), std::ios::binary) << text;
}

// One start-up: a fresh process has nothing remembered of the file.
void BM_StartupReads(benchmark::State& state)
{
    const std::string name = fileFor(state.range(0), state.range(1));
    std::int32_t sum = 0;
    for (auto _ : state) {
        platform::FileProfile files(g_dir->path().toStdString());
        platform::ScopedBackend<platform::IPrivateProfile> scope(files);
        const TIniFile ini(name);
        sum += ini.ReadInt("Desktop", "Height", 67);
        sum += ini.ReadFlag("Settings", "AlwaysOnTop", false);
        sum += ini.ReadFlag("Settings", "StartStats", false);
        sum += ini.ReadInt("Settings", "Frequency", 3);
        sum += ini.ReadInt("Settings", "Style", 0);
        sum += ini.ReadInt("Settings", "ForegroundColor", 9);
        sum += ini.ReadInt("Settings", "BackgroundColor", 15);
        sum += ini.ReadInt("Desktop", "Top", 0);
        sum += ini.ReadInt("Desktop", "Left", 0);
        sum += ini.ReadInt("Desktop", "Height", 67);
        sum += ini.ReadInt("Desktop", "Width", 364);
        benchmark::DoNotOptimize(sum);
    }
}

// The floor: the whole file read into memory once.
void BM_ReadOnce(benchmark::State& state)
{
    const std::string path = pathFor(state.range(0), state.range(1));
    std::string text;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        ::fstat(fd, &st);
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(text.data());
    }
}

// Properties OK in a running program: six writes, each a whole atomic replacement.
void BM_PropertiesSave(benchmark::State& state)
{
    const std::string name = fileFor(state.range(0), state.range(1));
    platform::FileProfile files(g_dir->path().toStdString());
    platform::ScopedBackend<platform::IPrivateProfile> scope(files);
    TIniFile ini(name);
    int round = 0;
    bool failed = false;
    for (auto _ : state) {
        const int v = (round++ % 2) + 4;
        try {
            ini.WriteInt("Settings", "Frequency", v);
            ini.WriteInt("Settings", "Style", v - 4);
            ini.WriteFlag("Settings", "AlwaysOnTop", v == 4);
            ini.WriteFlag("Settings", "StartStats", v == 5);
            ini.WriteInt("Settings", "ForegroundColor", v + 5);
            ini.WriteInt("Settings", "BackgroundColor", v + 10);
        } catch (const std::exception&) {
            failed = true; // over the limit: every save is refused
        }
    }
    state.SetLabel(failed ? "refused" : "written");
}

// The floor of a save: the same bytes written to a new file, flushed and renamed once.
void BM_WriteOnce(benchmark::State& state)
{
    const std::string path = pathFor(state.range(0), state.range(1));
    const std::string temp = path + ".floor";
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        benchmark::DoNotOptimize(::write(fd, text.data(), text.size()));
        ::fsync(fd);
        ::close(fd);
        ::rename(temp.c_str(), (path + ".copy").c_str());
    }
}

const std::int64_t kSizes[] = {16 * kMiB, kLimit - 1, 1024};

void sizes(benchmark::internal::Benchmark* b)
{
    for (const std::int64_t keys : {0, 1}) {
        for (const std::int64_t size : kSizes)
            b->Args({size, keys});
    }
}

BENCHMARK(BM_StartupReads)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadOnce)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PropertiesSave)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteOnce)->Apply(sizes)->Unit(benchmark::kMicrosecond);

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    for (const std::int64_t keys : {0, 1}) {
        for (const std::int64_t size : kSizes)
            makeFile(size, keys);
    }
    // A file changed within the last few seconds is checked byte by byte on every read; at a
    // real start-up the file is older than that.
    std::this_thread::sleep_for(std::chrono::milliseconds(platform::kProfileSettleMs + 100));

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::int64_t keys : {0, 1}) {
        for (const std::int64_t size : kSizes) {
            const std::string arg = "/" + std::to_string(size) + "/" + std::to_string(keys);
            const char* shape = keys ? "keys" : "blank lines";
            const double reads = reporter.times["BM_StartupReads" + arg];
            const double once = reporter.times["BM_ReadOnce" + arg];
            const double save = reporter.times["BM_PropertiesSave" + arg];
            const double write = reporter.times["BM_WriteOnce" + arg];
            if (reads > 0 && once > 0)
                std::printf("%lld bytes of %s: start-up reads / one read = %.2f\n",
                            static_cast<long long>(size), shape, reads / once);
            if (save > 0 && write > 0)
                std::printf("%lld bytes of %s: Properties save / one write = %.2f\n",
                            static_cast<long long>(size), shape, save / write);
        }
    }
    return 0;
}
