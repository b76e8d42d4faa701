/*
 * Draws a scrolling CPU load chart with plain X requests and, when asked, a small bar gauge docked
 * in the tray. The constructor makes the windows and takes a first counter reading; each tick then
 * derives the load from the change since the last reading, rewrites the title, shifts the chart
 * and draws the new column. The chart's past lives only in the window's pixels. All drawing shares
 * one graphics context, so a step that needs a colour sets it first. A failed setup leaves window
 * ids at zero, so ok() must be checked before the first tick.
 */
#include "FloorMeter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace floor_meter {

namespace {

// These are written directly as 0xRRGGBB pixel values, without allocating colours, which relies on
// the 24-bit root the constructor requires.
constexpr std::uint32_t kBackground = 0x000000;
constexpr std::uint32_t kForeground = 0x00ff00;
constexpr std::uint32_t kGrid = 0x008000;

// Each call is a round trip to the server, so atoms needed on every tick are fetched once and
// kept. A failed reply gives 0.
xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// The load in tens, halves to even: the levels the program's tray icon has.
int gaugeLevel(int usage)
{
    // 25 has rest 5 and an even 2, so it stays 20; 35 has an odd 3 and becomes 40; 26 becomes 30.
    int tens = usage / 10;
    const int rest = usage % 10;
    if (rest > 5 || (rest == 5 && tens % 2 == 1))
        ++tens;
    return tens * 10;
}

} // namespace

FloorMeter::FloorMeter(bool trayGauge) : m_wantGauge(trayGauge)
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even on failure, so the destructor can disconnect it after
    // this early return.
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    const xcb_screen_t* screen = it.data;
    if (!screen || screen->root_depth != 24)
        return;

    m_netWmName = intern(m_connection, "_NET_WM_NAME");
    m_utf8 = intern(m_connection, "UTF8_STRING");
    m_deleteWindow = intern(m_connection, "WM_DELETE_WINDOW");
    const xcb_atom_t protocols = intern(m_connection, "WM_PROTOCOLS");

    const xcb_window_t window = xcb_generate_id(m_connection);
    // The values must stand in the order of their mask bits: background pixel first, then event
    // mask.
    const std::uint32_t values[] = {kBackground, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, kWidth,
                      kHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // With this protocol set, a window manager asks for closing by a client message, which
    // dispatch turns into false, instead of cutting the connection.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32,
                        1, &m_deleteWindow);
    m_gc = xcb_generate_id(m_connection);
    const std::uint32_t gcValues[] = {kForeground, 0};
    // No graphics exposures: the scroll source is always on screen or in the backing store.
    xcb_create_gc(m_connection, m_gc, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                  gcValues);
    xcb_map_window(m_connection, window);
    xcb_flush(m_connection);
    m_window = window;
    if (trayGauge)
        dockGauge(screen, screenNumber);

    m_stat = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    // With no earlier total to compare against, this reading only sets the baseline and the usage
    // stays 0.
    readUsage();
}

FloorMeter::~FloorMeter()
{
    if (m_stat >= 0)
        ::close(m_stat);
    xcb_disconnect(m_connection);
}

void FloorMeter::readUsage()
{
    char buffer[512];
    // Reading at offset 0 gets fresh counters each time without a seek. One byte is kept back for
    // the terminator that sscanf needs. A failed read leaves the last usage and the baseline as
    // they were.
    const ssize_t n = m_stat >= 0 ? ::pread(m_stat, buffer, sizeof buffer - 1, 0) : -1;
    if (n <= 0)
        return;
    buffer[n] = '\0';
    // Fields the kernel does not supply stay 0 in the sum; at least the first four, up to idle,
    // must be there.
    unsigned long long v[8] = {};
    if (std::sscanf(buffer, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2],
                    &v[3], &v[4], &v[5], &v[6], &v[7]) < 4)
        return;
    std::uint64_t total = 0;
    for (unsigned long long x : v)
        total += x;
    // Idle time is the idle field plus the I/O wait field.
    const std::uint64_t idle = v[3] + v[4];
    const std::uint64_t dt = total - m_lastTotal;
    const std::uint64_t di = idle - m_lastIdle;
    // Skips the first reading and a division by zero. If the idle sum fell while the total rose,
    // di wraps to a huge value and the old usage is kept. Otherwise the result is 0 to 100: dt 200
    // and di 150 give 50 * 100 / 200 = 25.
    if (m_lastTotal != 0 && dt > 0 && di <= dt)
        m_usage = static_cast<int>((dt - di) * 100 / dt);
    m_lastTotal = total;
    m_lastIdle = idle;
}

void FloorMeter::dockGauge(const xcb_screen_t* screen, int screenNumber)
{
    char selection[32];
    std::snprintf(selection, sizeof selection, "_NET_SYSTEM_TRAY_S%d", screenNumber);
    // The tray of a screen is the window owning that screen's selection. Without an owner m_gauge
    // stays 0 and ok() reports failure.
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, intern(m_connection, selection)),
        nullptr);
    const xcb_window_t tray = owner ? owner->owner : 0;
    std::free(owner);
    if (tray == 0)
        return;

    const xcb_window_t gauge = xcb_generate_id(m_connection);
    const std::uint32_t values[] = {kBackground, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, gauge, screen->root, 0, 0, kGaugeSize,
                      kGaugeSize, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // The tray sizes its socket by the hints; without them trayer gives the icon 1 pixel.
    std::uint32_t hints[18] = {};
    hints[0] = (1U << 3) | (1U << 4) | (1U << 8); // PSize, PMinSize, PBaseSize
    // Words 3 and 4 are the width and height, 5 and 6 the minimum size, 15 and 16 the base size.
    hints[3] = hints[5] = hints[15] = kGaugeSize;
    hints[4] = hints[6] = hints[16] = kGaugeSize;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, gauge, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    // XEmbed version 0, mapped by the tray.
    const std::uint32_t info[] = {0, 1};
    const xcb_atom_t xembedInfo = intern(m_connection, "_XEMBED_INFO");
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, gauge, xembedInfo, xembedInfo, 32, 2,
                        info);
    xcb_client_message_event_t dock {};
    dock.response_type = XCB_CLIENT_MESSAGE;
    dock.format = 32;
    dock.window = tray;
    dock.type = intern(m_connection, "_NET_SYSTEM_TRAY_OPCODE");
    dock.data.data32[0] = XCB_CURRENT_TIME;
    dock.data.data32[1] = 0; // SYSTEM_TRAY_REQUEST_DOCK
    dock.data.data32[2] = gauge;
    // With an empty event mask the message goes to the client that created the tray window.
    xcb_send_event(m_connection, 0, tray, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&dock));
    xcb_flush(m_connection);
    // Set as soon as the request is sent; the tray's answer is not awaited.
    m_gauge = gauge;
}

void FloorMeter::putGauge()
{
    // A bar as high as the level, on the chart's colours.
    const int lit = kGaugeSize * m_gaugeLevel / 100;
    // At level 50, lit is 8: rows 8 to 15 are lit in columns 3 to 12, leaving a dark margin of
    // three pixels on both sides.
    for (int y = 0; y < kGaugeSize; ++y)
        for (int x = 0; x < kGaugeSize; ++x)
            m_gaugePixels[y * kGaugeSize + x] =
                y >= kGaugeSize - lit && x > 2 && x < kGaugeSize - 3 ? kForeground : kBackground;
    xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_gauge, m_gc, kGaugeSize, kGaugeSize, 0,
                  0, 0, 24, sizeof m_gaugePixels,
                  reinterpret_cast<const std::uint8_t*>(m_gaugePixels));
}

void FloorMeter::fill(std::uint32_t colour, int x, int y, int width, int height)
{
    // A negative size would become a huge unsigned one in the casts below. Zero heights are
    // normal: tick passes one at 0 % and at 100 %.
    if (width <= 0 || height <= 0)
        return;
    xcb_change_gc(m_connection, m_gc, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t r = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                               static_cast<std::uint16_t>(width),
                               static_cast<std::uint16_t>(height)};
    xcb_poly_fill_rectangle(m_connection, m_window, m_gc, 1, &r);
}

void FloorMeter::tick(int spanSeconds)
{
    readUsage();
    // The level starts at -1, which no load yields, so the first tick puts the picture.
    if (m_gauge != 0 && gaugeLevel(m_usage) != m_gaugeLevel) {
        m_gaugeLevel = gaugeLevel(m_usage);
        putGauge();
    }
    char title[64];
    // The longest possible text is well under 64 bytes, so n is the real length, without the
    // terminator.
    const int n =
        std::snprintf(title, sizeof title, "[%ds]  -  CPU Usage: %d %%", spanSeconds, m_usage);
    const auto length = static_cast<std::uint32_t>(n);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, length, title);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_netWmName, m_utf8, 8,
                        length, title);

    // The copy moves columns 1 to 361 one to the left. The last column keeps its old pixels until
    // the two fills below cover it.
    xcb_copy_area(m_connection, m_window, m_window, m_gc, 1, 0, 0, 0, kWidth - 1, kHeight);
    // At 25 % this is 65 * 75 / 100 = 48 rows of background above 17 of foreground; the two parts
    // add up to the full height.
    const int idle = kHeight * (100 - m_usage) / 100;
    fill(kBackground, kWidth - 1, 0, 1, idle);
    fill(kForeground, kWidth - 1, idle, 1, kHeight - idle);

    const std::uint32_t grid = kGrid;
    xcb_change_gc(m_connection, m_gc, XCB_GC_FOREGROUND, &grid);
    const int mid = kHeight / 2;
    const int quarter = mid / 2;
    // The lines lie at rows 16, 32 and 48. They are drawn after the column, which would otherwise
    // cover their newest pixel.
    const xcb_segment_t lines[] = {
        {0, static_cast<std::int16_t>(quarter), kWidth, static_cast<std::int16_t>(quarter)},
        {0, static_cast<std::int16_t>(mid), kWidth, static_cast<std::int16_t>(mid)},
        {0, static_cast<std::int16_t>(mid + quarter), kWidth,
         static_cast<std::int16_t>(mid + quarter)},
    };
    xcb_poly_segment(m_connection, m_window, m_gc, 3, lines);
    xcb_flush(m_connection);
}

bool FloorMeter::dispatch(bool readable)
{
    bool open = true;
    // Only a readable socket is read: after a tick alone, nothing costs a system call.
    while (xcb_generic_event_t* event = readable ? xcb_poll_for_event(m_connection)
                                                 : xcb_poll_for_queued_event(m_connection)) {
        // Clears the bit set on events sent by other clients; the window manager's close message
        // is one of these.
        const auto type = event->response_type & ~0x80;
        if (type == XCB_EXPOSE) {
            const auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
            // Before the first tick the gauge has no level and nothing is drawn. An exposed part
            // of the chart is only blanked, as there is no stored history to redraw.
            if (e->window == m_gauge && m_gaugeLevel >= 0)
                putGauge();
            else if (e->window == m_window)
                fill(kBackground, e->x, e->y, e->width, e->height);
        } else if (type == XCB_CLIENT_MESSAGE) {
            const auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (e->data.data32[0] == m_deleteWindow)
                open = false;
        }
        std::free(event);
    }
    // A broken connection yields no more events, so it is checked here to end the caller's loop.
    if (xcb_connection_has_error(m_connection))
        open = false;
    xcb_flush(m_connection);
    return open;
}

void FloorMeter::sync()
{
    // The server handles a client's requests in order, so this reply proves the earlier ones were
    // processed. The focus itself is not used.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

} // namespace floor_meter
