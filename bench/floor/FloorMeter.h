#pragma once
// The least work a shown strip-chart CPU meter can do per sample on X11, in raw xcb: read
// /proc/stat through a descriptor kept open, write the title (WM_NAME and _NET_WM_NAME),
// scroll the 362 x 65 chart one pixel on the server, fill the new column's two parts and
// draw the three grid lines. The benchmarks measure the program against this. With the tray
// gauge it also docks a 16 x 16 icon window in the XEmbed tray and puts the gauge's picture
// there whenever its level (the load in tens) changes, as the program's tray icon does.

#include <xcb/xcb.h>

#include <cstdint>

namespace floor_meter {

class FloorMeter {
public:
    static constexpr int kWidth = 362;
    static constexpr int kHeight = 65;

    static constexpr int kGaugeSize = 16;

    // Opens the display named by DISPLAY and maps the chart window, and with trayGauge docks
    // the gauge in the tray; ok() says whether all of it was done.
    explicit FloorMeter(bool trayGauge = false);
    ~FloorMeter();
    FloorMeter(const FloorMeter&) = delete;
    FloorMeter& operator=(const FloorMeter&) = delete;

    bool ok() const { return m_window != 0 && (!m_wantGauge || m_gauge != 0); }
    xcb_connection_t* connection() const { return m_connection; }

    // One sample: read, title, scroll, column, grid; flushed, not waited for.
    void tick(int spanSeconds);
    // Handles pending events (exposes repaint the background), reading the connection when
    // it is readable; false once the window is closed.
    bool dispatch(bool readable);
    // Waits until the server has done everything sent so far.
    void sync();
    int lastUsage() const { return m_usage; }

private:
    void readUsage();
    void fill(std::uint32_t colour, int x, int y, int width, int height);
    void dockGauge(const xcb_screen_t* screen, int screenNumber);
    void putGauge();

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_gcontext_t m_gc = 0;
    xcb_atom_t m_netWmName = 0;
    xcb_atom_t m_utf8 = 0;
    xcb_atom_t m_deleteWindow = 0;
    int m_stat = -1;
    std::uint64_t m_lastTotal = 0;
    std::uint64_t m_lastIdle = 0;
    int m_usage = 0;
    bool m_wantGauge = false;
    xcb_window_t m_gauge = 0;
    int m_gaugeLevel = -1;
    std::uint32_t m_gaugePixels[kGaugeSize * kGaugeSize] = {};
};

} // namespace floor_meter
