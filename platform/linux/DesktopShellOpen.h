#pragma once
// Opening a document or link through the desktop's URL opener (QDesktopServices).

#include "platform/api/ShellOpen.h"

#include <memory>

namespace platform {

std::unique_ptr<IShellOpen> MakeDesktopShellOpen();

} // namespace platform
