#pragma once
// Bitmap surface and canvas: a QImage with the few drawing operations the program uses.
// Rectangles are (left, top, right, bottom) without their right column and bottom row; a
// line leaves out its end point.

#include "platform/base/Colors.h"
#include "platform/base/Types.h"

#include <QImage>
#include <QRect>

#include <functional>
#include <memory>

namespace platform {

// The RGB value of a colour; system colours come from the application's palette.
QRgb ColorToRGB(TColor color);

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TRect&) const = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }

class TBitmap;

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
};

struct TBrush {
    TColor Color = clWhite;
};

// Drawing on one bitmap. Every change is reported to the bitmap's observer so whoever
// shows the bitmap repaints only what changed.
class TCanvas final {
public:
    explicit TCanvas(TBitmap& bitmap) : m_bitmap(bitmap) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen& Pen() { return m_pen; }
    TBrush& Brush() { return m_brush; }

    // Plain pixel copy (source copy) of source rectangle onto dest; both clipped to their
    // surfaces. Overlapping rectangles on the same surface copy as if through a buffer.
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
    // Fills with the brush colour; the brush colour becomes the surface's fill colour.
    void FillRect(const TRect& rect);
    void MoveTo(int x, int y);
    // A solid line in the pen colour from the pen position to (x, y), end point excluded.
    void LineTo(int x, int y);

    TColor Pixel(int x, int y) const;

private:
    TBitmap& m_bitmap;
    TPen m_pen;
    TBrush m_brush;
    int m_penX = 0;
    int m_penY = 0;
};

// The surface. Changing its size keeps the pixels it keeps at the same place from the
// top-left corner; pixels it gains take the current fill colour (the colour of the last
// fill, white for a new bitmap).
class TBitmap final {
public:
    TBitmap();
    TBitmap(int width, int height);
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetWidth(int width);
    void SetHeight(int height);
    // Takes a stored picture's size and pixels, as a form's data loads its bitmap.
    void LoadFromImage(const QImage& image);
    bool Empty() const { return m_width == 0 || m_height == 0; }
    TColor FillColor() const { return m_fillColor; }

    TCanvas& Canvas() { return m_canvas; }
    const QImage& Image() const { return m_image; }

    // What changed, for a viewer of the surface: a region repainted, a region moved by
    // (dx, dy) within the surface, or a new size.
    struct Observer {
        std::function<void(const QRect&)> changed;
        std::function<void(const QRect& area, int dx, int dy)> scrolled;
        std::function<void()> resized;
    };
    void SetObserver(Observer observer) { m_observer = std::move(observer); }

private:
    friend class TCanvas;
    // The pixels, with room on the right: a scroll to the left moves where the surface
    // starts in them instead of moving every pixel.
    struct Store {
        std::unique_ptr<QRgb[]> pixels;
        qsizetype stride = 0; // in pixels
    };
    static constexpr int kScrollRoom = 64;

    void resize(int width, int height);
    // A new store for the size, in the fill colour, with what `keep` shows where the two
    // overlap (`keep` may be m_image: the view holds the old store until makeView()).
    // Throws when there is no memory for it; the old store then stays.
    void replaceStore(int width, int height, const QImage& keep);
    QRgb* row(int y) const { return m_store->pixels.get() + y * m_store->stride + m_origin; }
    // Moves the surface's columns to the start of the store.
    void compact();
    // m_image again, as a view of the store at m_origin.
    void makeView();
    // Before drawing: the store to itself, no copy of the image showing it.
    void detach();
    // CopyRect's copy within the surface to `moved` from `by` columns to its right, when
    // there is room to do it by moving the surface's start.
    bool scrollLeftInPlace(const QRect& moved, int by);
    void notifyChanged(const QRect& r) const;

    // Qt has no image with one side 0, so the size is kept apart from the pixels.
    int m_width = 0;
    int m_height = 0;
    std::shared_ptr<Store> m_store;
    int m_origin = 0;
    // A view of the store. A copy handed out keeps its store: drawing while one is held
    // goes to a store of its own (as a QImage copies on write). Written only through row().
    QImage m_image;
    TColor m_fillColor = clWhite;
    TCanvas m_canvas {*this};
    Observer m_observer;
};

} // namespace platform
