#include "RealBackends.h"

#include "platform/Backend.h"
#include "platform/Dialogs.h"
#include "platform/FileProfile.h"
#include "platform/Help.h"
#include "platform/Mutex.h"
#include "platform/NotifyArea.h"
#include "platform/PerfSource.h"
#include "platform/PrivateProfile.h"
#include "platform/Registry.h"
#include "platform/ShellOpen.h"
#include "platform/SystemInfo.h"
#include "platform/TopLevelWindows.h"
#include "platform/Windows.h"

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
    Installed<INotifyArea> notifyArea {MakeQtNotifyArea()};
    // The help viewer window goes with this object, before the QApplication.
    Installed<IHelp> help {std::make_unique<ViewerHelp>()};
    Installed<IMutexes> mutexes {
        std::make_unique<FileLockMutexes>(FileLockMutexes::runtimeDirFromEnvironment(), "/tmp")};
    Installed<IPrivateProfile> profiles {std::make_unique<FileProfile>(defaultProfileDirectory())};
    Installed<ISystemInfo> systemInfo {std::make_unique<LinuxSystemInfo>()};
    Installed<ITopLevelWindows> topLevelWindows {MakeXcbTopLevelWindows()};
    Installed<IShellOpen> shellOpen {MakeDesktopShellOpen()};
};

RealBackends::RealBackends() : m_parts(std::make_unique<Parts>())
{
    m_parts->perf.publish(m_parts->registry);
}

RealBackends::~RealBackends() = default;
