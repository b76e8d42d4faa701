#pragma once
// Where a window shown to the user may go: X11 window managers pull a new window that lies
// off the screens back onto one; the stand-in does the same for a form it maps itself.

#include <QPoint>
#include <QRect>

#include <vector>

namespace platform {

// A screen as placement sees it: all of it, and the part its panels leave to windows.
struct ScreenArea {
    QRect geometry;
    QRect available;
};

// A frame is within reach when this many pixels of it each way (all of it, where it is
// smaller) lie in one screen's available area: enough to see it, click it and drag it.
constexpr int kReachableExtent = 32;

// True when the frame is within reach on some screen.
bool FrameReachable(const QRect& frame, const std::vector<ScreenArea>& screens);

// The frame's top-left corner where it stays when it is within reach; else the least move
// that puts it wholly into the available area of the nearest screen (its top-left corner
// first, where it is larger). With no screens it stays.
QPoint ReachableFramePosition(const QRect& frame, const std::vector<ScreenArea>& screens);

// The screens of the running application.
std::vector<ScreenArea> ApplicationScreens();

} // namespace platform
