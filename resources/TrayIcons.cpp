#include "TrayIcons.h"

#include "platform/api/Resources.h"
#include "platform/base/Colors.h"

#include <algorithm>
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

// Frame of an n x n gauge; the interior (x, y in 2..n-3) is left for the caller. Drawn row by
// row into the image's memory: all 35 icons are drawn before the tray icon shows, and
// QImage::setPixel checks and detaches at every one of their pixels.
QImage frame(int n)
{
    QImage image(n, n, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QRgb dark = OpaquePixel(clBlack);
    const QRgb light = OpaquePixel(clWhite);
    for (int y = 1; y <= n - 2; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (y == 1)
            std::fill(row + 1, row + n - 2, dark);
        else if (y == n - 2)
            std::fill(row + 1, row + n - 1, light);
        else
            row[1] = dark;
        row[n - 2] = light;
    }
    return image;
}

void fillRow(QImage& image, int y, TColor colour)
{
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(row + 2, row + image.width() - 2, OpaquePixel(colour));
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
