#pragma once
// Icons that stay sharp at any size: a small image is enlarged by whole multiples with
// nearest-neighbour copies, never smooth-scaled, and centred in the size asked for.

#include "Types.h"

#include <QIcon>
#include <QImage>
#include <QSize>

#include <vector>

namespace platform {

// The picture for `size`: of the given images, the one that covers the most pixels when
// copied at the largest whole multiple that fits (a larger original wins a tie), centred on
// a transparent canvas of exactly `size`. Smaller than every image: the smallest image
// shrunk with nearest-neighbour sampling. ARGB32 premultiplied, device pixel ratio 1.
QImage wholeMultipleImage(const std::vector<QImage>& images, QSize size);

// A QIcon over those images. Its available sizes are each image at 1x, 2x and 3x.
QIcon wholeMultipleIcon(std::vector<QImage> images);

// The icon of a resource handle (LoadIconA); an empty icon for 0 or an unknown handle.
QIcon iconForHandle(HICON icon);

} // namespace platform
