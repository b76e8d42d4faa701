#pragma once
// The About box's 64 x 64 meter picture as stored with the form: a green square in a
// two-pixel frame, lit from the top left.

#include <QImage>

namespace resources {

// RGB32; the three colours are green $008000, gray $808080 and white $FFFFFF.
QImage AboutMeterPicture();

} // namespace resources
