#include "TrayIcons.h"

#include "platform/api/Resources.h"

#include <cmath>
#include <cstdio>

namespace resources {

namespace {

// Entries of the standard 16-colour palette that the images use.
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kDarkGreen = 0xFF008000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kLime = 0xFF00FF00;
constexpr QRgb kYellow = 0xFFFFFF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kCyan = 0xFF00FFFF;
constexpr QRgb kWhite = 0xFFFFFFFF;

// Frame of an n x n gauge; the interior (x, y in 2..n-3) is left for the caller.
QImage frame(int n)
{
    QImage image(n, n, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int i = 1; i <= n - 3; ++i) {
        image.setPixel(i, 1, kBlack);
        image.setPixel(1, i, kBlack);
    }
    for (int i = 1; i <= n - 2; ++i) {
        image.setPixel(i, n - 2, kWhite);
        image.setPixel(n - 2, i, kWhite);
    }
    return image;
}

QRgb litColour(GaugeStyle style, int y)
{
    switch (style) {
    case GaugeStyle::Green: return kLime;
    case GaugeStyle::Blue: return kCyan;
    case GaugeStyle::TrafficLight: return y >= 10 ? kLime : y >= 6 ? kYellow : kRed;
    }
    return kLime;
}

void fillRow(QImage& image, int y, QRgb colour)
{
    for (int x = 2; x <= image.width() - 3; ++x)
        image.setPixel(x, y, colour);
}

} // namespace

QImage LevelImage(GaugeStyle style, int level)
{
    QImage image = frame(16);
    // 12 interior rows; no level of ten falls halfway between two row counts.
    const int lit = static_cast<int>(std::lround(12.0 * level / 100.0));
    const QRgb unlit = style == GaugeStyle::Blue ? kBlue : kDarkGreen;
    for (int y = 2; y <= 13; ++y)
        fillRow(image, y, y >= 14 - lit ? litColour(style, y) : unlit);
    return image;
}

QImage MainIconLarge()
{
    // Drawn as the half-full gauge at 32 pixels: 15 of its 28 rows lit.
    QImage image = frame(32);
    for (int y = 2; y <= 29; ++y)
        fillRow(image, y, y >= 15 ? kLime : kDarkGreen);
    return image;
}

void RegisterTrayIcons()
{
    const struct {
        char letter;
        GaugeStyle style;
    } styles[] = {
        {'L', GaugeStyle::Green}, {'R', GaugeStyle::Blue}, {'S', GaugeStyle::TrafficLight}};
    for (const auto& s : styles) {
        for (int level = 0; level <= 100; level += 10) {
            char name[16];
            std::snprintf(name, sizeof name, "%cEVEL%03d", s.letter, level);
            platform::RegisterIconResource(name, {{LevelImage(s.style, level)}});
        }
    }
    const QImage half = LevelImage(GaugeStyle::Green, 50);
    platform::RegisterIconResource("MAINICON", {{half, MainIconLarge()}});
    platform::RegisterIconResource("DEFICON", {{half}});
}

} // namespace resources
