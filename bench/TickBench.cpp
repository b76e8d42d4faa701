// One whole sampling tick without a display (registry object, read of the real /proc/stat,
// level, icon name, icon load, tooltip, state) beside the floor: one read and parse of
// /proc/stat alone. Prints both and their ratio; the goal is a tick within 3 x the floor.

#include "BenchTimes.h"
#include "app/Main.h"
#include "app/RealBackends.h"
#include "app/Startup.h"
#include "platform/forms/Application.h"
#include "platform/linux/PerfSource.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace platform;

namespace {

void BM_ProcStatFloor(benchmark::State& state)
{
    char buffer[512];
    for (auto _ : state) {
        const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        auto times = parseProcStat(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
        benchmark::DoNotOptimize(times);
    }
}
BENCHMARK(BM_ProcStatFloor);

void BM_WholeTick(benchmark::State& state)
{
    // The program's own backends: this machine's /proc, windows and tray.
    RealBackends backends;
    auto app = std::make_unique<TApplication>("quorvane");
    Application = app.get();
    CreateProgramForms(*app);
    for (auto _ : state) {
        Form1->Timer1Timer(Form1->Timer1.get());
        benchmark::DoNotOptimize(Form1->LastUsage);
    }
    app.reset();
}
BENCHMARK(BM_WholeTick);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qtApp(argc, argv);
    BenchTimes times;
    times.run(argc, argv);
    const double floor = times.realTimes["BM_ProcStatFloor"];
    const double tick = times.realTimes["BM_WholeTick"];
    const double floorCpu = times.cpuTimes["BM_ProcStatFloor"];
    const double tickCpu = times.cpuTimes["BM_WholeTick"];
    if (floor > 0 && tick > 0 && floorCpu > 0)
        std::printf("tick %.0f ns, /proc/stat floor %.0f ns, ratio %.2f (goal <= 3.00); "
                    "CPU time: tick %.0f ns, floor %.0f ns, ratio %.2f\n",
                    tick, floor, tick / floor, tickCpu, floorCpu, tickCpu / floorCpu);
    return 0;
}
