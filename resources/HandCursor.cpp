/*
 * Draws the hand cursor from a character mask and registers it under the name "HAND", building the
 * image afresh on each call.
 */
#include "HandCursor.h"

#include <array>
#include <string_view>

namespace resources {

namespace {

// X black, o white, . transparent. Rows below 21 and columns right of 16 are transparent.
constexpr std::array<std::string_view, 22> kHandRows = {
    ".....XX..........", //  0
    "....XooX.........", //  1
    "....XooX.........", //  2
    "....XooX.........", //  3
    "....XooX.........", //  4
    "....XooXXXX......", //  5
    "....XooXooXXXX...", //  6
    "....XooXooXooXX..", //  7
    "....XooXooXooXoX.", //  8
    "XXX.XooXooXooXooX", //  9
    "XooXXooooooooXooX", // 10
    "XoooXoooooooooooX", // 11
    ".XooXoooooooooooX", // 12
    "..XoXoooooooooooX", // 13
    "..XoooooooooooooX", // 14
    "...XooooooooooooX", // 15
    "...XoooooooooooX.", // 16
    "....XooooooooooX.", // 17
    "....XooooooooooX.", // 18
    ".....XooooooooX..", // 19
    ".....XooooooooX..", // 20
    ".....XXXXXXXXXX..", // 21
};

constexpr int kSize = 32;
// Column 5 of row 0 is the left of the two black pixels that cap the finger; a redrawn mask needs
// this pair moved with it.
constexpr int kHotX = 5;
constexpr int kHotY = 0;

} // namespace

QImage HandCursorImage()
{
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so this fill is what clears the area beyond the 17 x 22
    // mask.
    image.fill(Qt::transparent);
    for (std::size_t y = 0; y < kHandRows.size(); ++y) {
        const std::string_view row = kHandRows[y];
        for (std::size_t x = 0; x < row.size(); ++x) {
            // A dot matches neither branch and keeps the transparent fill. qRgb sets alpha to 255,
            // so the drawn pixels are opaque.
            if (row[x] == 'X')
                image.setPixel(static_cast<int>(x), static_cast<int>(y), qRgb(0, 0, 0));
            else if (row[x] == 'o')
                image.setPixel(static_cast<int>(x), static_cast<int>(y), qRgb(255, 255, 255));
        }
    }
    return image;
}

platform::CursorResource HandCursor() { return {HandCursorImage(), kHotX, kHotY}; }

void RegisterCursorResources() { platform::RegisterCursorResource("HAND", HandCursor()); }

} // namespace resources
