#pragma once
// Drawing an image control straight on its own window of the display server: a move of
// shown pixels becomes a copy on the server, changed pixels go up from the control's image,
// and nothing passes through Qt's backing store, so a tick does not flush the whole picture.
// The XEmbed tray icon's pictures go up the same way. Optional: with none installed (the
// tests, and where the display is not X11) TImage paints through Qt as every other widget
// does.

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

namespace platform {

class IImageWindows {
public:
    virtual ~IImageWindows() = default;

    // Whether images on this display get windows of their own; asked once per widget.
    virtual bool available() = 0;
    // From the widget's construction to its destruction (a widget that only puts may come
    // later: it needs no notice of its window's first map). `repaint` is called when the window's
    // pixels can no longer be trusted (exposed, or moves lost pixels under another window): the
    // widget then repaints through Qt.
    virtual void track(QWidget& widget, std::function<void()> repaint) = 0;
    virtual void untrack(QWidget& widget) = 0;
    // Whether put() may draw now: the widget is shown, its window known, one image pixel to
    // a pixel. What it puts where the window is out of view is asked for again, through
    // `repaint`, once the window comes into view.
    virtual bool drawable(QWidget& widget) = 0;
    // Whether the calls below may draw now: drawable, and the window wholly in view, which a
    // move needs. Otherwise the control draws through Qt.
    virtual bool ready(QWidget& widget) = 0;
    // Puts `rect` of `image` (inside both the image and the control) at the same place.
    virtual void put(QWidget& widget, const QImage& image, const QRect& rect) = 0;
    // Moves the window's pixels from `source` by (dx, dy); `source` and its destination lie
    // inside the control.
    virtual void move(QWidget& widget, const QRect& source, int dx, int dy) = 0;
};

} // namespace platform
