#pragma once
// Other programs' top-level windows on X11.

#include "platform/api/TopLevelWindows.h"

#include <memory>

namespace platform {

// X11 through xcb when a display can be reached (DISPLAY as it is at the first call);
// otherwise nothing is ever found.
std::unique_ptr<ITopLevelWindows> MakeXcbTopLevelWindows();

} // namespace platform
