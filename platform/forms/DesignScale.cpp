/*
 * Converts layout lengths to screen pixels, asking for the primary screen's resolution on each
 * call that gives none.
 */
#include "DesignScale.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdint>

namespace platform {

int ScreenPixelsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

int ScaleDesign(int pixelsAt120ppi, int screenPixelsPerInch)
{
    const std::int64_t n = static_cast<std::int64_t>(pixelsAt120ppi) * screenPixelsPerInch;
    // Division truncates, so half the divisor is added first: 4 at 96 gives 384, then 444 / 120 =
    // 3.
    return static_cast<int>((n + (n >= 0 ? 60 : -60)) / 120);
}

int ScaleDesign(int pixelsAt120ppi) { return ScaleDesign(pixelsAt120ppi, ScreenPixelsPerInch()); }

} // namespace platform
