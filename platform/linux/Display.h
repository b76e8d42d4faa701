#pragma once
// The display the program opens, chosen before the Qt application object exists: X11 when
// an X server answers (also under Xwayland, so window lookups and the task-bar rules work),
// native Wayland otherwise, and a clear reason instead of Qt's abort when neither can be
// opened. Pixel-drawn windows scale by whole factors only.

#include <string>
#include <vector>

namespace platform {

// What the machine offers, found by DisplayProbe::detect or given by a test.
struct DisplayProbe {
    bool x11Opens = false; // an X server answers on DISPLAY
    bool waylandSocket =
        false; // a compositor answers on WAYLAND_DISPLAY (or WAYLAND_SOCKET is set)
    bool waylandPlugin = false; // Qt's Wayland platform plugin is installed

    static DisplayProbe detect();
};

struct DisplayChoice {
    std::string platforms; // for QT_QPA_PLATFORM; empty: leave Qt's own choice alone
    std::string problem;   // why no display can be opened; empty when one can
};

// `requested` is the user's QT_QPA_PLATFORM (empty when unset): it is honoured as long as
// one of its entries can work.
DisplayChoice ChooseDisplay(const std::string& requested, const DisplayProbe& probe);

// Prepares Qt's display before the QApplication is created (the platform, X11 images copied
// without shared memory, Qt's own event loop); on its way out (after the QApplication exists) it
// puts the environment back, so programs started from this one make their own choice.

class DisplaySetup final {
public:
    DisplaySetup(int argc, char** argv);
    ~DisplaySetup();
    DisplaySetup(const DisplaySetup&) = delete;
    DisplaySetup& operator=(const DisplaySetup&) = delete;

    // Empty when a display can be opened; else one line saying why not.
    const std::string& problem() const { return m_problem; }
    // Call once the QApplication exists.
    void restoreEnvironment();

private:
    // Sets the variable to 1 for Qt unless the user has set it.
    void setForQt(const char* name);

    std::string m_problem;
    bool m_setPlatform = false;
    std::vector<const char*> m_setVariables;
};

} // namespace platform
