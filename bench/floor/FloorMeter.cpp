#include "FloorMeter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace floor_meter {

namespace {

constexpr std::uint32_t kBackground = 0x000000;
constexpr std::uint32_t kForeground = 0x00ff00;
constexpr std::uint32_t kGrid = 0x008000;

xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

} // namespace

FloorMeter::FloorMeter()
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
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
    const std::uint32_t values[] = {kBackground, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, kWidth,
                      kHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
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

    m_stat = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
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
    const ssize_t n = m_stat >= 0 ? ::pread(m_stat, buffer, sizeof buffer - 1, 0) : -1;
    if (n <= 0)
        return;
    buffer[n] = '\0';
    unsigned long long v[8] = {};
    if (std::sscanf(buffer, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2],
                    &v[3], &v[4], &v[5], &v[6], &v[7]) < 4)
        return;
    std::uint64_t total = 0;
    for (unsigned long long x : v)
        total += x;
    const std::uint64_t idle = v[3] + v[4];
    const std::uint64_t dt = total - m_lastTotal;
    const std::uint64_t di = idle - m_lastIdle;
    if (m_lastTotal != 0 && dt > 0 && di <= dt)
        m_usage = static_cast<int>((dt - di) * 100 / dt);
    m_lastTotal = total;
    m_lastIdle = idle;
}

void FloorMeter::fill(std::uint32_t colour, int x, int y, int width, int height)
{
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
    char title[64];
    const int n =
        std::snprintf(title, sizeof title, "[%ds]  -  CPU Usage: %d %%", spanSeconds, m_usage);
    const auto length = static_cast<std::uint32_t>(n);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, length, title);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_netWmName, m_utf8, 8,
                        length, title);

    xcb_copy_area(m_connection, m_window, m_window, m_gc, 1, 0, 0, 0, kWidth - 1, kHeight);
    const int idle = kHeight * (100 - m_usage) / 100;
    fill(kBackground, kWidth - 1, 0, 1, idle);
    fill(kForeground, kWidth - 1, idle, 1, kHeight - idle);

    const std::uint32_t grid = kGrid;
    xcb_change_gc(m_connection, m_gc, XCB_GC_FOREGROUND, &grid);
    const int mid = kHeight / 2;
    const int quarter = mid / 2;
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
        const auto type = event->response_type & ~0x80;
        if (type == XCB_EXPOSE) {
            const auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
            fill(kBackground, e->x, e->y, e->width, e->height);
        } else if (type == XCB_CLIENT_MESSAGE) {
            const auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (e->data.data32[0] == m_deleteWindow)
                open = false;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection))
        open = false;
    xcb_flush(m_connection);
    return open;
}

void FloorMeter::sync()
{
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

} // namespace floor_meter
