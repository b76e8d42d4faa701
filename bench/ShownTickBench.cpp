// One sample with the statistics window shown, its X work included: the program's tick (read,
// caption, chart scroll and column, Qt's repaint and flush) and the raw-xcb floor's tick, each
// followed by a round trip, so the X server has done the drawing when the time is taken.
// Needs an X display (ctest runs it under xvfb-run); prints both and their ratio.

#include "BenchTimes.h"
#include "app/Graphic.h"
#include "app/Main.h"
#include "app/RealBackends.h"
#include "app/Startup.h"
#include "floor/FloorMeter.h"
#include "platform/api/NotifyArea.h"
#include "platform/forms/Application.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace platform;

namespace {

// The tray is not what is measured here, and no host runs: no wait for one, no notice.
class NoNotifyArea final : public INotifyArea {
public:
    BOOL notifyIcon(DWORD, const NOTIFYICONDATA&) override { return 1; }
    void setEntryMenu(HWND, UINT, TPopupMenu*) override {}
};

void roundTrip(xcb_connection_t* connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void BM_FloorTick(benchmark::State& state)
{
    floor_meter::FloorMeter meter;
    if (!meter.ok()) {
        state.SkipWithError("no 24-bit X display");
        return;
    }
    meter.sync();
    for (auto _ : state) {
        meter.tick(36);
        meter.dispatch(false);
        meter.sync();
    }
}
BENCHMARK(BM_FloorTick);

void BM_ShownTick(benchmark::State& state)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        state.SkipWithError("not on X11");
        return;
    }
    RealBackends backends;
    NoNotifyArea tray;
    ScopedBackend<INotifyArea> trayBackend(tray);
    auto app = std::make_unique<TApplication>("quorvane");
    Application = app.get();
    CreateProgramForms(*app);
    Form1->Timer1->SetEnabled(false);
    Form2->Show();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        roundTrip(x11->connection());
    }
    for (auto _ : state) {
        Form1->Timer1Timer(Form1->Timer1.get());
        QCoreApplication::processEvents();
        roundTrip(x11->connection());
    }
    app.reset();
    Application = nullptr;
}
BENCHMARK(BM_ShownTick);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_shown_tick: needs an X display (DISPLAY)\n");
        return 1;
    }
    // The settings file of a fresh user: defaults, nothing of the caller's.
    char config[] = "/tmp/bench-shown-tick.XXXXXX";
    if (!mkdtemp(config))
        return 1;
    setenv("XDG_CONFIG_HOME", config, 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication qtApp(argc, argv);
    BenchTimes times;
    times.run(argc, argv);
    const double floor = times.cpuTimes["BM_FloorTick"];
    const double tick = times.cpuTimes["BM_ShownTick"];
    if (floor > 0 && tick > 0)
        std::printf("shown tick %.0f ns, floor %.0f ns of CPU in this process: ratio %.2f\n", tick,
                    floor, tick / floor);
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    return 0;
}
