#include "ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform {

namespace {

// Squared distance between two rectangles; 0 when they touch or overlap.
std::int64_t gap(const QRect& a, const QRect& b)
{
    const std::int64_t dx = std::max<std::int64_t>(
        {0, std::int64_t {b.left()} - a.right(), std::int64_t {a.left()} - b.right()});
    const std::int64_t dy = std::max<std::int64_t>(
        {0, std::int64_t {b.top()} - a.bottom(), std::int64_t {a.top()} - b.bottom()});
    return dx * dx + dy * dy;
}

// The start of a span of the given length moved the least way into [low, low + room);
// at low when the span is longer than the room.
int into(int start, int length, int low, int room)
{
    return std::max(low, std::min(start, low + room - length));
}

// Where windows may go on a screen; all of it where it reports no free area.
QRect usableArea(const ScreenArea& s) { return s.available.isEmpty() ? s.geometry : s.available; }

} // namespace

bool FrameReachable(const QRect& frame, const std::vector<ScreenArea>& screens)
{
    const int needW = std::min(kReachableExtent, std::max(1, frame.width()));
    const int needH = std::min(kReachableExtent, std::max(1, frame.height()));
    return std::any_of(screens.begin(), screens.end(), [&](const ScreenArea& s) {
        const QRect shared = frame.intersected(usableArea(s));
        return shared.width() >= needW && shared.height() >= needH;
    });
}

QPoint ReachableFramePosition(const QRect& frame, const std::vector<ScreenArea>& screens)
{
    if (screens.empty() || FrameReachable(frame, screens))
        return frame.topLeft();
    const ScreenArea* nearest = nullptr;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const ScreenArea& s : screens) {
        const std::int64_t d = gap(frame, s.geometry);
        if (d < best) {
            best = d;
            nearest = &s;
        }
    }
    const QRect area = usableArea(*nearest);
    return {into(frame.x(), frame.width(), area.x(), area.width()),
            into(frame.y(), frame.height(), area.y(), area.height())};
}

std::vector<ScreenArea> ApplicationScreens()
{
    std::vector<ScreenArea> out;
    for (const QScreen* screen : QGuiApplication::screens())
        out.push_back({screen->geometry(), screen->availableGeometry()});
    return out;
}

} // namespace platform
