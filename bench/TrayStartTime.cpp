// Time from starting a tray program to its icon embedded and shown by the tray host: the
// host reparents the icon window away from the root and maps it.
//   tray_start_time RUNS PROGRAM [ARGS...]   prints one line per run and the median, in ms
// The X display and a tray host must be running; the program is ended after each run.

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the server's reply. The second argument is 0, so the server creates a name it does not
// know yet. A failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Asks for one 32-bit item of type CARDINAL. A window without the property, or with one of another
// type, returns no bytes, so the length test gives nullopt instead of reading past the reply.
std::optional<uint32_t> windowPid(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom)
{
    auto cookie = xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
        xcb_get_property_reply(c, cookie, nullptr), &std::free);
    if (!r || xcb_get_property_value_length(r.get()) != 4)
        return std::nullopt;
    return *static_cast<uint32_t*>(xcb_get_property_value(r.get()));
}

// Viewable means that the window and all its ancestors are mapped, so an icon mapped inside a
// hidden tray does not count.
bool viewable(xcb_connection_t* c, xcb_window_t w)
{
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> r(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

// One run: milliseconds from fork to the icon shown in the tray, or -1 after 20 s.
double runOnce(xcb_connection_t* c, xcb_window_t root, xcb_atom_t pidAtom, char** argv)
{
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // execvp returns only on failure. _exit then ends the child without running the exit
        // handlers or flushing the output buffers it copied from the parent.
        execvp(argv[0], argv);
        _exit(127);
    }
    double result = -1;
    xcb_window_t icon = XCB_WINDOW_NONE;
    const int fd = xcb_get_file_descriptor(c);
    while (Clock::now() - start < std::chrono::seconds(20) && result < 0) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        // The queue is emptied before sleeping, because events xcb has already read would not make
        // the descriptor readable. The 100 ms limit lets the loop check its deadline even when no
        // event comes.
        if (!e) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(fd, &set);
            timeval tv {0, 100000};
            select(fd + 1, &set, nullptr, nullptr, &tv);
            continue;
        }
        // The top bit marks events sent by another client; it is masked off to compare the plain
        // type.
        const auto type = e->response_type & 0x7f;
        if (type == XCB_REPARENT_NOTIFY && icon == XCB_WINDOW_NONE) {
            auto* ev = reinterpret_cast<xcb_reparent_notify_event_t*>(e);
            // A reparent to the root is not an embedding. An icon without a pid gives nullopt,
            // which equals no pid, so other programs' windows are passed over.
            if (ev->parent != root &&
                windowPid(c, ev->window, pidAtom) == static_cast<uint32_t>(pid)) {
                icon = ev->window;
                // Once it has left the root, the window's mapping is no longer reported through
                // the root's event mask, so its own events are selected here.
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c, icon, XCB_CW_EVENT_MASK, &mask);
                xcb_flush(c);
                // This must follow the selection above: a map before it sent no event to this
                // client, and one after it arrives as a MapNotify.
                if (viewable(c, icon))
                    result =
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        } else if (type == XCB_MAP_NOTIFY && icon != XCB_WINDOW_NONE) {
            if (reinterpret_cast<xcb_map_notify_event_t*>(e)->window == icon)
                result = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        std::free(e);
    }
    // The wait reaps the child and keeps the next run from starting while this program is still
    // alive.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    // Text that is not a number becomes 0 and is raised to one run, so the list of times is not
    // empty at the median.
    const int runs = std::max(1, std::atoi(argv[1]));
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Substructure events on the root report its children being reparented. They are selected
    // once, before the first run starts a program.
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    xcb_flush(c);

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = runOnce(c, root, pidAtom, argv + 2);
        std::printf("run %d: %.1f ms\n", i + 1, ms);
        std::fflush(stdout);
        // A run that timed out ends the whole measurement without a median.
        if (ms < 0)
            return 1;
        times.push_back(ms);
        usleep(300000); // let the tray settle after the icon leaves
    }
    std::sort(times.begin(), times.end());
    // For an even count this takes the upper of the two middle values: with 4 runs, index 2, the
    // third smallest.
    std::printf("median %.1f ms\n", times[times.size() / 2]);
    xcb_disconnect(c);
    return 0;
}
