// Whole-multiple scaling of icon images: sharp copies at 2x and 3x, centred, never smoothed.

#include "platform/forms/IconEngine.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace platform;

namespace {

// A 16 x 16 image in which neighbouring pixels differ, so any smoothing shows.
QImage checker(int n, QRgb a, QRgb b)
{
    QImage image(n, n, QImage::Format_ARGB32);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            image.setPixel(x, y, (x + y) % 2 ? a : b);
    return image;
}

// True when `out` holds `in` scaled by `k` with nearest-neighbour copies at (ox, oy) and is
// transparent everywhere else.
bool holdsCopy(const QImage& out, const QImage& in, int k, int ox, int oy)
{
    // Pixels are compared for exact equality, so the result is first brought to the format the
    // source images use.
    const QImage o = out.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < o.height(); ++y)
        for (int x = 0; x < o.width(); ++x) {
            const int sx = x - ox, sy = y - oy;
            const bool inside = sx >= 0 && sy >= 0 && sx < in.width() * k && sy < in.height() * k;
            // Integer division repeats each source pixel k times: with k = 3 and ox = 0, columns 3
            // to 5 all read source column 1. The inside test has to come first, since -1 / 2 is 0
            // and would wrongly map the margin to the first column.
            const QRgb want = inside ? in.pixel(sx / k, sy / k) : 0u;
            // Colour bits under zero alpha cannot be seen, so they are ignored.
            const QRgb got = qAlpha(o.pixel(x, y)) ? o.pixel(x, y) : 0u;
            if (got != want)
                return false;
        }
    return true;
}

TEST(IconEngineTest, SizesGetTheLargestWholeMultipleThatFitsCentred)
{
    const QImage small = checker(16, 0xFFFF0000, 0xFF00FF00);
    // The factor is size / 16 rounded down, and the offset is half of what remains, also rounded
    // down. For 47 that is factor 2, which covers 32 and leaves 15, so offset 7.
    const struct {
        int size, factor, offset;
    } cases[] = {{16, 1, 0}, {20, 1, 2}, {22, 1, 3}, {24, 1, 4}, {31, 1, 7},
                 {32, 2, 0}, {40, 2, 4}, {47, 2, 7}, {48, 3, 0}, {64, 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const QImage out = wholeMultipleImage({small}, QSize(c.size, c.size));
        // Stops here on a wrong size, because holdsCopy walks the result's own pixels and would
        // accept an empty image.
        ASSERT_EQ(out.size(), QSize(c.size, c.size));
        EXPECT_TRUE(holdsCopy(out, small, c.factor, c.offset, c.offset));
    }
}

TEST(IconEngineTest, ALargerOriginalWinsWhereItCoversAsMuch)
{
    const QImage small = checker(16, 0xFFFF0000, 0xFF00FF00);
    const QImage large = checker(32, 0xFF0000FF, 0xFFFFFFFF);
    EXPECT_TRUE(holdsCopy(wholeMultipleImage({small, large}, QSize(32, 32)), large, 1, 0, 0));
    // Coverage decides before size of the original: at 48 the small image tripled fills the
    // square, while the large one fits once and covers 32. At 32 and 64 both cover the same area,
    // so the large one is taken.
    EXPECT_TRUE(holdsCopy(wholeMultipleImage({small, large}, QSize(48, 48)), small, 3, 0, 0));
    EXPECT_TRUE(holdsCopy(wholeMultipleImage({small, large}, QSize(64, 64)), large, 2, 0, 0));
    EXPECT_TRUE(holdsCopy(wholeMultipleImage({small, large}, QSize(22, 22)), small, 1, 3, 3));
}

TEST(IconEngineTest, BelowTheSmallestImageShrinksWithoutBlending)
{
    const QImage small = checker(16, 0xFFFF0000, 0xFF00FF00);
    const QImage out =
        wholeMultipleImage({small}, QSize(8, 8)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(out.size(), QSize(8, 8));
    // Which source pixels survive is left open; a blended pixel would show as a third colour.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_TRUE(out.pixel(x, y) == 0xFFFF0000u || out.pixel(x, y) == 0xFF00FF00u);
}

TEST(IconEngineTest, NoImagesGiveATransparentCanvas)
{
    const QImage out = wholeMultipleImage({}, QSize(22, 22));
    ASSERT_EQ(out.size(), QSize(22, 22));
    EXPECT_EQ(qAlpha(out.pixel(11, 11)), 0);
}

} // namespace
