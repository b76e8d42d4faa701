#pragma once
// Window management of the program's own Qt widgets, with the one X11 hint Qt lacks.

#include "platform/api/Windows.h"

#include <memory>

namespace platform {

std::unique_ptr<IWindowing> MakeQtWindowing();

} // namespace platform
