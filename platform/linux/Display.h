#pragma once
// The display the program opens, chosen before the Qt application object exists: X11 when
// an X server answers (also under Xwayland, so window lookups and the task-bar rules work),
// native Wayland otherwise, and a clear reason instead of Qt's abort when neither can be
// opened. Pixel-drawn windows scale by whole factors only.

#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace platform {

struct X11Disconnect {
    void operator()(xcb_connection_t* connection) const;
};
using X11Connection = std::unique_ptr<xcb_connection_t, X11Disconnect>;

// What the machine offers, found by DisplayProbe::detect or given by a test.
struct DisplayProbe {
    bool x11Opens = false; // an X server answers on DISPLAY
    bool waylandSocket =
        false; // a compositor answers on WAYLAND_DISPLAY (or WAYLAND_SOCKET is set)
    bool waylandPlugin = false; // Qt's Wayland platform plugin is installed

    // `x11` gets the connection the X server answered on. It is to be kept open until Qt
    // has its own: a server whose last client leaves resets, and drops a connection that
    // comes in the meantime (Qt then aborts).
    static DisplayProbe detect(X11Connection& x11);
};

struct DisplayChoice {
    std::string platforms; // for QT_QPA_PLATFORM; empty: leave Qt's own choice alone
    std::string problem;   // why no display can be opened; empty when one can
};

// `requested` is the user's QT_QPA_PLATFORM (empty when unset): it is honoured as long as
// one of its entries can work.
DisplayChoice ChooseDisplay(const std::string& requested, const DisplayProbe& probe);

// Prepares Qt's display before the QApplication is created (the platform, X11 images copied
// without shared memory, Qt's own event loop); once the QApplication exists it puts the
// environment back, so programs started from this one make their own choice, and closes
// the X connection it checked the display with.

class DisplaySetup final {
public:
    DisplaySetup(int argc, char** argv);
    ~DisplaySetup();
    DisplaySetup(const DisplaySetup&) = delete;
    DisplaySetup& operator=(const DisplaySetup&) = delete;

    // Empty when a display can be opened; else one line saying why not.
    const std::string& problem() const { return m_problem; }
    // Call once the QApplication exists (else the destructor does it).
    void qtStarted();

private:
    // Sets the variable to 1 for Qt unless the user has set it.
    void setForQt(const char* name);

    std::string m_problem;
    bool m_setPlatform = false;
    std::vector<const char*> m_setVariables;
    X11Connection m_x11Probe;
};

} // namespace platform
