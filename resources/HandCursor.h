#pragma once
// The "HAND" cursor: a white right hand with a black outline, index finger up.

#include "platform/api/Resources.h"

#include <QImage>

namespace resources {

// 32 x 32 ARGB32: opaque black and white where the mask shows the hand, transparent elsewhere.
QImage HandCursorImage();
// The image with its hot spot, the tip of the finger at (5, 0).
platform::CursorResource HandCursor();

// Registers the program's cursors (just "HAND") with platform::LoadCursorA.
void RegisterCursorResources();

} // namespace resources
