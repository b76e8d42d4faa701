/*
 * Keeps a 32-bit RGB pixel surface and does the copying, filling and line drawing on it. The
 * canvas holds pen, brush and pen position, but writes straight into its bitmap's image and fill
 * colour. Drawing is clipped to the surface first, and what was touched then goes to the observer,
 * so a viewer can repaint just that part. A size change builds a new image, takes over the
 * overlapping pixels and reports the new size last.
 */
#include "Graphics.h"

#include "platform/base/Exceptions.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Red goes into the lowest byte and blue into the third, the reverse of QRgb; alpha is dropped.
// Red 255, green 128, blue 0 gives 0x0080FF.
TColor toTColor(QRgb rgb)
{
    return static_cast<TColor>(static_cast<std::uint32_t>(qRed(rgb)) |
                               static_cast<std::uint32_t>(qGreen(rgb)) << 8 |
                               static_cast<std::uint32_t>(qBlue(rgb)) << 16);
}

QRect toQRect(const TRect& r)
{
    // An empty or inverted rectangle stays empty.
    return QRect(QPoint(r.Left, r.Top),
                 QSize(std::max(0, r.Right - r.Left), std::max(0, r.Bottom - r.Top)));
}

} // namespace

QRgb ColorToRGB(TColor color)
{
    // System colours have the top bit set and so are negative; a value from 0 up is a plain colour
    // and needs no palette.
    if (color >= 0)
        return OpaquePixel(color);
    QPalette palette;
    // Without a QGuiApplication there is no application palette to ask, so the fixed colours below
    // stand in.
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui)
        palette = QGuiApplication::palette();
    switch (static_cast<std::uint32_t>(color)) {
    case 0x80000005: return gui ? palette.color(QPalette::Base).rgb() : qRgb(255, 255, 255);
    case 0x80000008: return gui ? palette.color(QPalette::Text).rgb() : qRgb(0, 0, 0);
    case 0x8000000F: return gui ? palette.color(QPalette::Button).rgb() : qRgb(192, 192, 192);
    case 0x80000010: return gui ? palette.color(QPalette::Dark).rgb() : qRgb(128, 128, 128);
    case 0x80000014: return gui ? palette.color(QPalette::Light).rgb() : qRgb(255, 255, 255);
    default: return qRgb(0, 0, 0);
    }
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height) { resize(width, height); }

void TBitmap::SetWidth(int width)
{
    if (width != Width())
        resize(width, Height());
}

void TBitmap::SetHeight(int height)
{
    if (height != Height())
        resize(Width(), height);
}

void TBitmap::LoadFromImage(const QImage& image)
{
    // The size comes from the picture even when it is null, which gives 0 by 0. Conversion to
    // RGB32 matters because the drawing code counts on 4 bytes per pixel.
    m_width = image.width();
    m_height = image.height();
    m_image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    if (m_observer.resized)
        m_observer.resized();
}

void TBitmap::resize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    // A surface with one side 0 has no pixels but keeps its other side: width 100 set on an empty
    // bitmap is remembered, and a later height of 50 makes it 100 by 50.
    if (width == 0 || height == 0) {
        m_image = QImage();
    } else {
        // A surface is at most what the largest desktops show (X11 coordinates end at
        // 32767; 256 MB holds several 8K screens). Beyond that, or when memory runs out,
        // the size change fails and the surface stays as it was.
        constexpr int kMaxSide = 32767;
        constexpr std::int64_t kMaxBytes = std::int64_t {256} << 20;
        // The product is taken in 64 bits so that it cannot overflow. At full width 32767, 2048
        // rows still fit and 2049 do not. Throwing before any member changes keeps the old surface
        // whole.
        if (width > kMaxSide || height > kMaxSide || std::int64_t {width} * height * 4 > kMaxBytes)
            throw Exception("Out of system resources");
        QImage grown(width, height, QImage::Format_RGB32);
        if (grown.isNull())
            throw Exception("Out of system resources");
        // The fill colour is stored unresolved, so a system colour takes the palette's value at
        // the time of the resize.
        grown.fill(ColorToRGB(m_fillColor));
        const int w = std::min(width, m_image.width());
        const int h = std::min(height, m_image.height());
        for (int y = 0; y < h; ++y)
            std::memcpy(grown.scanLine(y), m_image.constScanLine(y),
                        static_cast<std::size_t>(w) * 4);
        m_image = std::move(grown);
    }
    m_width = width;
    m_height = height;
    if (m_observer.resized)
        m_observer.resized();
}

void TBitmap::notifyChanged(const QRect& r) const
{
    if (m_observer.changed && !r.isEmpty())
        m_observer.changed(r);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect)
{
    QImage& to = m_bitmap.m_image;
    const QImage& from = source.m_bitmap.m_image;
    const QRect d = toQRect(dest);
    QRect s = toQRect(sourceRect);
    // A plain copy: the smaller of the two sizes, clipped to both surfaces.
    s.setSize(s.size().boundedTo(d.size()));
    // Offset from source to destination, taken before clipping so that clipped pixels still land
    // in place: a source starting at -5 copied to 0 begins with source column 0 at destination
    // column 5.
    const int dx = d.left() - s.left();
    const int dy = d.top() - s.top();
    s &= from.rect();
    // Clips against the destination, expressed in source coordinates, so one rectangle describes
    // both sides of the copy.
    s &= to.rect().translated(-dx, -dy);
    if (s.isEmpty())
        return;
    const bool same = &source == this;
    const auto rowBytes = static_cast<std::size_t>(s.width()) * 4;
    const qsizetype fromStride = from.bytesPerLine();
    const qsizetype toStride = to.bytesPerLine();
    const uchar* src = from.constBits() + static_cast<qsizetype>(s.left()) * 4;
    uchar* dst = to.bits() + static_cast<qsizetype>(s.left() + dx) * 4;
    // When a surface is copied onto itself further down, rows go from the bottom up; with dy 1,
    // going top down would overwrite row 1 before it was read. Overlap within a row is left to
    // memmove.
    if (same && dy > 0) {
        for (int y = s.bottom(); y >= s.top(); --y)
            std::memmove(dst + (y + dy) * toStride, src + y * fromStride, rowBytes);
    } else {
        for (int y = s.top(); y <= s.bottom(); ++y)
            std::memmove(dst + (y + dy) * toStride, src + y * fromStride, rowBytes);
    }
    const QRect moved = s.translated(dx, dy);
    // The scrolled area spans both the old and the new place. Without a scroll handler only the
    // destination is reported, as the source pixels outside it did not change.
    if (same && m_bitmap.m_observer.scrolled)
        m_bitmap.m_observer.scrolled(s | moved, dx, dy);
    else
        m_bitmap.notifyChanged(moved);
}

void TCanvas::FillRect(const TRect& rect)
{
    // Set before clipping, so a fill that touches no pixel still decides the colour of pixels
    // gained later.
    m_bitmap.m_fillColor = m_brush.Color;
    QImage& image = m_bitmap.m_image;
    const QRect r = toQRect(rect) & image.rect();
    if (r.isEmpty())
        return;
    const QRgb rgb = ColorToRGB(m_brush.Color);
    const qsizetype stride = image.bytesPerLine();
    uchar* bits = image.bits();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
        std::fill_n(row + r.left(), r.width(), rgb);
    }
    m_bitmap.notifyChanged(r);
}

void TCanvas::MoveTo(int x, int y)
{
    m_penX = x;
    m_penY = y;
}

void TCanvas::LineTo(int x, int y)
{
    QImage& image = m_bitmap.m_image;
    const QRgb rgb = ColorToRGB(m_pen.Color);
    int x0 = m_penX;
    int y0 = m_penY;
    // The pen moves even if nothing can be drawn, so the next line starts from the right point.
    m_penX = x;
    m_penY = y;
    if (image.isNull())
        return;
    QRect touched;
    // The start point is drawn and the end point is not, in either direction: from 5 to 2 fills
    // columns 3 to 5 (left 3, right 6). A line of no length gives left equal to right or beyond,
    // and draws nothing.
    if (y0 == y) {
        // The common case, a row: one clipped fill.
        const int left = std::max(x0 < x ? x0 : x + 1, 0);
        const int right = std::min(x0 < x ? x : x0 + 1, image.width());
        if (y0 < 0 || y0 >= image.height() || left >= right)
            return;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y0));
        std::fill_n(row + left, right - left, rgb);
        touched = QRect(left, y0, right - left, 1);
    } else {
        // Bresenham, stopping before the end point.
        const int dx = std::abs(x - x0);
        const int dy = -std::abs(y - y0);
        const int sx = x0 < x ? 1 : -1;
        const int sy = y0 < y ? 1 : -1;
        // From (0,0) to (2,1) the error starts at 1, and the loop plots (0,0) and (1,1), then
        // stops at (2,1).
        int err = dx + dy;
        while (x0 != x || y0 != y) {
            // Clipping is done per pixel, so the path stays the same when the line starts or runs
            // outside the surface.
            if (image.rect().contains(x0, y0)) {
                image.setPixel(x0, y0, rgb);
                touched |= QRect(x0, y0, 1, 1);
            }
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    m_bitmap.notifyChanged(touched);
}

TColor TCanvas::Pixel(int x, int y) const
{
    const QImage& image = m_bitmap.m_image;
    // -1 cannot be mistaken for a pixel, since toTColor fills only the low 24 bits.
    if (!image.rect().contains(x, y))
        return -1;
    return toTColor(image.pixel(x, y));
}

} // namespace platform
