// One sample with the statistics window shown, its X work included: the program's tick (read,
// caption, chart scroll and column on the server) and the raw-xcb floor's tick, each followed
// by a round trip, so the X server has done the drawing when the time is taken. After the
// ticks the chart's window is read back and compared with its image; a difference fails the
// run. Needs an X display (ctest runs it under xvfb-run); prints both and their ratio.

#include "BenchTimes.h"
#include "app/Graphic.h"
#include "app/Main.h"
#include "app/RealBackends.h"
#include "app/Startup.h"
#include "floor/FloorMeter.h"
#include "platform/api/NotifyArea.h"
#include "platform/base/Backend.h"
#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/ImageWindows.h"
#include "platform/linux/Display.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdint>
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

// The last check's result, for the exit status.
long g_chartDiffer = 0;

// Pixels of the chart's window that differ from the chart's image; -1 when unreadable.
long chartDifference(xcb_connection_t* connection)
{
    TImage& image = *Form2->Image1;
    const QImage& full = image.Bitmap().Image();
    const int w = std::min(full.width(), image.Width());
    const int h = std::min(full.height(), image.Height());
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP,
                      static_cast<xcb_window_t>(image.winId()), 0, 0, static_cast<std::uint16_t>(w),
                      static_cast<std::uint16_t>(h), ~0u),
        nullptr);
    if (!reply)
        return -1;
    const auto* shown = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
    long differ = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(full.constScanLine(y));
        for (int x = 0; x < w; ++x)
            differ += (shown[y * w + x] & 0xffffff) != (row[x] & 0xffffff);
    }
    std::free(reply);
    return differ;
}

// Until the chart is drawn on the server and shows its image, with a pause between passes.
// Qt's event thread reads the server's events and hands them to the main thread. On a
// busy machine a loop of round trips without a pause was seen to go a whole run without
// them: the window's map, layout and exposure reached Qt only after the measurement, the
// ticks measured were Qt's drawing into a window not yet shown, and the window was still
// black at the end. A user's program sleeps between samples.
bool chartInView(xcb_connection_t* connection)
{
    IImageWindows* server = Backend<IImageWindows>::installed();
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents();
        roundTrip(connection);
        if (server && server->ready(*Form2->Image1) && chartDifference(connection) == 0)
            return true;
        QThread::msleep(2);
    } while (clock.elapsed() < 10000);
    return false;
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
    if (!chartInView(x11->connection())) {
        g_chartDiffer = chartDifference(x11->connection());
        state.SkipWithError("the chart was not drawn on the server within 10 s");
        app.reset();
        Application = nullptr;
        return;
    }
    for (auto _ : state) {
        Form1->Timer1Timer(Form1->Timer1.get());
        QCoreApplication::processEvents();
        roundTrip(x11->connection());
    }
    const long differ = chartDifference(x11->connection());
    g_chartDiffer = differ;
    if (differ != 0)
        state.SkipWithError(differ < 0 ? "the chart's window could not be read"
                                       : "the chart's window differs from its image");
    state.counters["chart_pixels_differing"] = static_cast<double>(differ);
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
    // Qt's display set up as the program sets it up.
    DisplaySetup display(argc, argv);
    QApplication qtApp(argc, argv);
    display.qtStarted();
    BenchTimes times;
    times.run(argc, argv);
    const double floor = times.cpuTimes["BM_FloorTick"];
    const double tick = times.cpuTimes["BM_ShownTick"];
    if (floor > 0 && tick > 0)
        std::printf("shown tick %.0f ns, floor %.0f ns of CPU in this process: ratio %.2f\n", tick,
                    floor, tick / floor);
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    if (g_chartDiffer != 0) {
        std::fprintf(stderr,
                     "bench_shown_tick: %ld pixels of the chart's window differ from its image\n",
                     g_chartDiffer);
        return 1;
    }
    return 0;
}
