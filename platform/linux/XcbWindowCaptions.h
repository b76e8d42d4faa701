#pragma once
// Form captions written straight to the X server (xcb), on Qt's own connection.

#include "platform/forms/WindowCaptions.h"

#include <memory>

namespace platform {

// Writes on Qt's xcb platform; elsewhere (Wayland, offscreen) it declines every caption.
std::unique_ptr<IWindowCaptions> MakeXcbWindowCaptions();

} // namespace platform
