#include "RealBackends.h"

#include "platform/api/Dialogs.h"
#include "platform/api/Help.h"
#include "platform/api/Mutex.h"
#include "platform/api/NotifyArea.h"
#include "platform/api/PrivateProfile.h"
#include "platform/api/Registry.h"
#include "platform/api/ShellOpen.h"
#include "platform/api/SystemInfo.h"
#include "platform/api/TopLevelWindows.h"
#include "platform/api/Windows.h"
#include "platform/base/Backend.h"
#include "platform/forms/ImageWindows.h"
#include "platform/forms/WindowCaptions.h"
#include "platform/linux/DesktopNotifyArea.h"
#include "platform/linux/DesktopShellOpen.h"
#include "platform/linux/FileLockMutexes.h"
#include "platform/linux/FileProfile.h"
#include "platform/linux/LinuxSystemInfo.h"
#include "platform/linux/PerfSource.h"
#include "platform/linux/QtWindowing.h"
#include "platform/linux/XcbImageWindows.h"
#include "platform/linux/XcbTopLevelWindows.h"
#include "platform/linux/XcbWindowCaptions.h"

#include <memory>

using namespace platform;

namespace {

// Owns a backend and keeps it installed while it lives.
template <class Interface> class Installed {
public:
    explicit Installed(std::unique_ptr<Interface> backend)
        : m_backend(std::move(backend)), m_scope(*m_backend)
    {
    }

private:
    std::unique_ptr<Interface> m_backend;
    ScopedBackend<Interface> m_scope;
};

} // namespace

struct RealBackends::Parts {
    // The performance statistics of this machine, served under the dynamic root.
    InProcessRegistry registry;
    PerfSource perf {"/proc"};
    ScopedBackend<IRegistry> registryScope {registry};
    Installed<IWindowing> windowing {MakeQtWindowing()};
    Installed<IDialogs> dialogs {MakeQtDialogs()};
    Installed<INotifyArea> notifyArea {MakeDesktopNotifyArea()};
    // The help viewer window goes with this object, before the QApplication.
    Installed<IHelp> help {std::make_unique<ViewerHelp>()};
    Installed<IMutexes> mutexes {
        std::make_unique<FileLockMutexes>(FileLockMutexes::runtimeDirFromEnvironment(), "/tmp")};
    Installed<IPrivateProfile> profiles {std::make_unique<FileProfile>(defaultProfileDirectory())};
    Installed<ISystemInfo> systemInfo {std::make_unique<LinuxSystemInfo>()};
    Installed<ITopLevelWindows> topLevelWindows {MakeXcbTopLevelWindows()};
    Installed<IShellOpen> shellOpen {MakeDesktopShellOpen()};
    // The statistics window's chart drawn on the X server (none on other displays).
    Installed<IImageWindows> imageWindows {MakeXcbImageWindows()};
    // Its caption too, with the chart's drawing.
    Installed<IWindowCaptions> windowCaptions {MakeXcbWindowCaptions()};
};

RealBackends::RealBackends() : m_parts(std::make_unique<Parts>())
{
    m_parts->perf.publish(m_parts->registry);
}

RealBackends::~RealBackends() = default;
