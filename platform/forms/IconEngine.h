#pragma once
// Icons that stay sharp at any size: a small image is enlarged by whole multiples with
// nearest-neighbour copies, never smooth-scaled, and centred in the size asked for.

#include "platform/base/Types.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>

#include <vector>

namespace platform {

// The picture for `size`: of the given images, the one that covers the most pixels when
// copied at the largest whole multiple that fits (a larger original wins a tie), centred on
// a transparent canvas of exactly `size`. Smaller than every image: the smallest image
// shrunk with nearest-neighbour sampling. ARGB32 premultiplied, device pixel ratio 1.
QImage wholeMultipleImage(const std::vector<QImage>& images, QSize size);

// The sizes at which tray hosts, panels and window lists commonly draw an icon. A tray
// host picks the entry nearest to its slot and scales it itself, so each of them is offered.
inline constexpr int kCommonIconSizes[] = {16, 20, 22, 24, 32, 40, 44, 48, 64};

// The square sizes an icon over these images offers, ascending: every common size from the
// smallest image up, and each image at 1x, 2x and 3x.
QList<QSize> wholeMultipleSizes(const std::vector<QImage>& images);

// A QIcon over those images; its available sizes are wholeMultipleSizes, each drawn by
// wholeMultipleImage.
QIcon wholeMultipleIcon(std::vector<QImage> images);

// The icon of a resource handle (LoadIconA); an empty icon for 0 or an unknown handle.
QIcon iconForHandle(HICON icon);

} // namespace platform
