#include "TrayIcons.h"

#include "platform/api/Resources.h"
#include "platform/base/Colors.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace resources {

namespace {

using namespace platform;

constexpr IconStyle kStyles[] = {
    {'L', "Green", clGreen, [](int) { return clLime; }},
    {'R', "Blue", clBlue, [](int) { return clAqua; }},
    {'S', "Traffic Light", clGreen,
     [](int row) { return row >= 10  ? clLime
                          : row >= 6 ? clYellow
                                     : clRed; }},
};
// What a Style value outside the table shows.
constexpr std::size_t kFallbackStyle = 2;

// Frame of an n x n gauge; the interior (x, y in 2..n-3) is left for the caller.
QImage frame(int n)
{
    QImage image(n, n, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int i = 1; i <= n - 3; ++i) {
        image.setPixel(i, 1, OpaquePixel(clBlack));
        image.setPixel(1, i, OpaquePixel(clBlack));
    }
    for (int i = 1; i <= n - 2; ++i) {
        image.setPixel(i, n - 2, OpaquePixel(clWhite));
        image.setPixel(n - 2, i, OpaquePixel(clWhite));
    }
    return image;
}

void fillRow(QImage& image, int y, TColor colour)
{
    for (int x = 2; x <= image.width() - 3; ++x)
        image.setPixel(x, y, OpaquePixel(colour));
}

} // namespace

std::span<const IconStyle> IconStyles() { return kStyles; }

const IconStyle& IconStyleAt(std::int32_t index)
{
    if (index >= 0 && index < static_cast<std::int32_t>(std::size(kStyles)))
        return kStyles[index];
    return kStyles[kFallbackStyle];
}

QImage LevelImage(const IconStyle& style, int level)
{
    QImage image = frame(16);
    // 12 interior rows; no level of ten falls halfway between two row counts.
    const int lit = static_cast<int>(std::lround(12.0 * level / 100.0));
    for (int y = 2; y <= 13; ++y)
        fillRow(image, y, y >= 14 - lit ? style.lit(y) : style.unlit);
    return image;
}

QImage MainIconLarge()
{
    // Drawn as the half-full gauge at 32 pixels: 15 of its 28 rows lit.
    QImage image = frame(32);
    for (int y = 2; y <= 29; ++y)
        fillRow(image, y, y >= 15 ? clLime : clGreen);
    return image;
}

QImage MainIconSmall() { return LevelImage(kStyles[0], 50); }

void RegisterTrayIcons()
{
    for (const IconStyle& style : kStyles) {
        for (int level = 0; level <= 100; level += 10) {
            char name[16];
            std::snprintf(name, sizeof name, "%cEVEL%03d", style.letter, level);
            platform::RegisterIconResource(name, {{LevelImage(style, level)}});
        }
    }
    const QImage half = MainIconSmall();
    platform::RegisterIconResource("MAINICON", {{half, MainIconLarge()}});
    platform::RegisterIconResource("DEFICON", {{half}});
}

} // namespace resources
