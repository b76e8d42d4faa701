#include "Display.h"

#include <QGuiApplication>
#include <QLibraryInfo>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

X11Connection xServerAnswers()
{
    if (environment("DISPLAY").empty())
        return nullptr;
    X11Connection connection(xcb_connect(nullptr, nullptr));
    if (connection && xcb_connection_has_error(connection.get()) != 0)
        connection.reset();
    return connection;
}

bool compositorAnswers()
{
    if (!environment("WAYLAND_SOCKET").empty())
        return true;
    std::string name = environment("WAYLAND_DISPLAY");
    if (name.empty())
        return false;
    if (name.front() != '/') {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        name = runtime + "/" + name;
    }
    // A compositor listens there; a socket file left behind by one that is gone does not count.
    sockaddr_un address {};
    if (name.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// Whether a Qt plugin of the kind (its folder) whose file name matches the pattern is
// installed; read with the C library, as it runs at every start before Qt.
bool qtPluginInstalled(const char* kind, const char* pattern)
{
    std::vector<std::string> dirs;
    std::stringstream path(environment("QT_PLUGIN_PATH"));
    for (std::string dir; std::getline(path, dir, ':');)
        if (!dir.empty())
            dirs.push_back(dir);
    dirs.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString());
    for (const std::string& dir : dirs) {
        DIR* folder = opendir((dir + '/' + kind).c_str());
        if (!folder)
            continue;
        bool found = false;
        while (const dirent* entry = readdir(folder))
            if (fnmatch(pattern, entry->d_name, 0) == 0 && entry->d_type != DT_DIR) {
                found = true;
                break;
            }
        closedir(folder);
        if (found)
            return true;
    }
    return false;
}

bool usable(const std::string& entry, const DisplayProbe& probe)
{
    if (entry == "xcb")
        return probe.x11Opens;
    if (entry.rfind("wayland", 0) == 0)
        return probe.waylandSocket && probe.waylandPlugin;
    // Any other platform (offscreen, vnc, ...) is the user's business.
    return true;
}

std::vector<std::string> entries(const std::string& list)
{
    std::vector<std::string> result;
    std::stringstream stream(list);
    std::string entry;
    while (std::getline(stream, entry, ';'))
        if (!entry.empty())
            result.push_back(entry.substr(0, entry.find(':')));
    return result;
}

std::string reason(const DisplayProbe& probe)
{
    if (probe.waylandSocket && !probe.waylandPlugin)
        return "cannot open a display: Qt's Wayland platform plugin is not installed "
               "(package qt6-wayland) and no X11 display answers on DISPLAY";
    return "cannot open a display: no X11 display answers on DISPLAY and no Wayland "
           "display is found on WAYLAND_DISPLAY";
}

// Whether Qt may load its GTK platform theme: asked for, or installed (Qt picks it by itself
// on GTK-based desktops).
bool gtkThemeMayLoad()
{
    return environment("QT_QPA_PLATFORMTHEME").find("gtk") != std::string::npos ||
           qtPluginInstalled("platformthemes", "libqgtk*.so");
}

} // namespace

void X11Disconnect::operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }

DisplayProbe DisplayProbe::detect(X11Connection& x11)
{
    DisplayProbe probe;
    x11 = xServerAnswers();
    probe.x11Opens = x11 != nullptr;
    probe.waylandSocket = compositorAnswers();
    probe.waylandPlugin = probe.waylandSocket && qtPluginInstalled("platforms", "libqwayland*.so");
    return probe;
}

DisplayChoice ChooseDisplay(const std::string& requested, const DisplayProbe& probe)
{
    DisplayChoice choice;
    if (!requested.empty()) {
        for (const std::string& entry : entries(requested))
            if (usable(entry, probe))
                return choice;
        choice.problem = reason(probe);
        return choice;
    }
    // X11 first: under Xwayland the window lookups of a second start and the task-bar
    // button need it.
    std::string list;
    if (probe.x11Opens)
        list = "xcb";
    if (probe.waylandSocket && probe.waylandPlugin)
        list += list.empty() ? "wayland" : ";wayland";
    if (list.empty())
        choice.problem = reason(probe);
    choice.platforms = list;
    return choice;
}

DisplaySetup::DisplaySetup(int argc, char** argv)
{
    // Whole factors only: from 96 up to below 192 dpi windows keep their pixel size (the
    // text still follows the DPI), at 192 they double. A fraction would smear one-pixel
    // lines and the chart's samples.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Floor);

    // WORKAROUND: with shared-memory images, Qt's xcb plugin makes a round trip to the X
    // server before it repaints a window it has flushed (so that the server is done reading
    // the memory), which wakes its event thread and then the main thread: three wake-ups
    // for every new picture of the tray icon. Plain image copies need no round trip, and
    // windows this small are copied in microseconds.
    setForQt("QT_XCB_NO_MITSHM");
    // Qt's own event loop instead of glib's: glib's costs the program a third more CPU per
    // sample with the chart shown, and nothing in the process needs it unless Qt loads its
    // GTK platform theme (whose dialogs and settings run in glib's loop).
    if (!gtkThemeMayLoad())
        setForQt("QT_NO_GLIB");

    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return; // the user chose on the command line
    const DisplayChoice choice =
        ChooseDisplay(environment("QT_QPA_PLATFORM"), DisplayProbe::detect(m_x11Probe));
    m_problem = choice.problem;
    if (m_problem.empty() && !choice.platforms.empty()) {
        setenv("QT_QPA_PLATFORM", choice.platforms.c_str(), 1);
        m_setPlatform = true;
    }
}

DisplaySetup::~DisplaySetup() { qtStarted(); }

void DisplaySetup::setForQt(const char* name)
{
    // Qt reads these once, as the application starts; a user's own setting stands.
    if (std::getenv(name))
        return;
    setenv(name, "1", 1);
    m_setVariables.push_back(name);
}

void DisplaySetup::qtStarted()
{
    m_x11Probe.reset();
    if (m_setPlatform)
        unsetenv("QT_QPA_PLATFORM");
    m_setPlatform = false;
    for (const char* name : m_setVariables)
        unsetenv(name);
    m_setVariables.clear();
}

} // namespace platform
