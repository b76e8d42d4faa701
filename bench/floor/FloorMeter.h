#pragma once
// The least work a shown strip-chart CPU meter can do per sample on X11, in raw xcb: read
// /proc/stat through a descriptor kept open, write the title (WM_NAME and _NET_WM_NAME),
// scroll the 362 x 65 chart one pixel on the server, fill the new column's two parts and
// draw the three grid lines. The benchmarks measure the program against this.

#include <xcb/xcb.h>

#include <cstdint>

namespace floor_meter {

class FloorMeter {
public:
    static constexpr int kWidth = 362;
    static constexpr int kHeight = 65;

    // Opens the display named by DISPLAY and maps the chart window; ok() says whether it did.
    FloorMeter();
    ~FloorMeter();
    FloorMeter(const FloorMeter&) = delete;
    FloorMeter& operator=(const FloorMeter&) = delete;

    bool ok() const { return m_window != 0; }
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
};

} // namespace floor_meter
