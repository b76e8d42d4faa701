#pragma once
// Every backend the program reaches, faked and installed for this object's lifetime: a test
// that holds one sees recordings and canned answers, never this machine's /proc, X server,
// session bus or files. A test that needs something else installs it over one of these for
// a narrower scope.

#include "platform/api/Registry.h"
#include "platform/base/Backend.h"
#include "support/FakeProfile.h"
#include "support/Fakes.h"

class FakeBackends {
public:
    FakeBackends() = default;
    FakeBackends(const FakeBackends&) = delete;
    FakeBackends& operator=(const FakeBackends&) = delete;

    // Empty: no performance statistics unless a test puts values in.
    platform::InProcessRegistry registry;
    FakeWindowing windowing;
    FakeDialogs dialogs;
    FakeNotifyArea notifyArea;
    FakeHelp help;
    FakeMutexes mutexes;
    FakePrivateProfile profile;
    FakeSystemInfo systemInfo;
    FakeTopLevelWindows topLevelWindows;
    FakeShellOpen shellOpen;

private:
    platform::ScopedBackend<platform::IRegistry> m_registry {registry};
    platform::ScopedBackend<platform::IWindowing> m_windowing {windowing};
    platform::ScopedBackend<platform::IDialogs> m_dialogs {dialogs};
    platform::ScopedBackend<platform::INotifyArea> m_notifyArea {notifyArea};
    platform::ScopedBackend<platform::IHelp> m_help {help};
    platform::ScopedBackend<platform::IMutexes> m_mutexes {mutexes};
    platform::ScopedBackend<platform::IPrivateProfile> m_profile {profile};
    platform::ScopedBackend<platform::ISystemInfo> m_systemInfo {systemInfo};
    platform::ScopedBackend<platform::ITopLevelWindows> m_topLevelWindows {topLevelWindows};
    platform::ScopedBackend<platform::IShellOpen> m_shellOpen {shellOpen};
};
