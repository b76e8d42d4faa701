#pragma once
// The program's one place that wires the real backends of this machine: the registry with the
// /proc statistics, windows, dialogs, the tray, help, the named mutex, settings files, system
// queries, top-level windows, shell open, and image controls drawn on the X server. Nothing
// else installs a real backend.

#include <memory>

class RealBackends final {
public:
    // After the QApplication exists and the environment is final; before any form. Lives
    // until the forms and the application object are gone, and no longer than the QApplication.
    RealBackends();
    ~RealBackends();
    RealBackends(const RealBackends&) = delete;
    RealBackends& operator=(const RealBackends&) = delete;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
