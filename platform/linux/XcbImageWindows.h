#pragma once
// Image controls drawn straight on their windows of the X server (xcb), on Qt's own
// connection.

#include "platform/forms/ImageWindows.h"

#include <memory>

namespace platform {

// On Qt's xcb platform with a 24-bit true-colour display in the server's byte order the
// backend draws; elsewhere (Wayland, offscreen) it is not available and Qt paints.
std::unique_ptr<IImageWindows> MakeXcbImageWindows();

} // namespace platform
