#include "Graphics.h"

#include "platform/base/Exceptions.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <array>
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

// The first pixel in [from, to) that is not `rgb`, or `to`. A grid line's row is mostly its
// colour already: compared a block at a time by memcmp, which the C library vectorises.
const QRgb* firstOther(const QRgb* from, const QRgb* to, QRgb rgb)
{
    constexpr std::ptrdiff_t kBlock = 64;
    std::array<QRgb, kBlock> same;
    if (to - from >= kBlock) {
        same.fill(rgb);
        while (to - from >= kBlock && std::memcmp(from, same.data(), sizeof same) == 0)
            from += kBlock;
    }
    while (from != to && *from == rgb)
        ++from;
    return from;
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
    if (image.isNull()) {
        m_store.reset();
        m_width = m_height = 0;
    } else {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        replaceStore(rgb.width(), rgb.height(), rgb);
    }
    makeView();
    if (m_observer.resized)
        m_observer.resized();
}

void TBitmap::resize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == 0 || height == 0) {
        m_store.reset();
        m_width = width;
        m_height = height;
    } else {
        // A surface is at most what the largest desktops show (X11 coordinates end at
        // 32767; 256 MB holds several 8K screens). Beyond that, or when memory runs out,
        // the size change fails and the surface stays as it was.
        constexpr int kMaxSide = 32767;
        constexpr std::int64_t kMaxBytes = std::int64_t {256} << 20;
        if (width > kMaxSide || height > kMaxSide || std::int64_t {width} * height * 4 > kMaxBytes)
            throw Exception("Out of system resources");
        replaceStore(width, height, m_image);
    }
    makeView();
    if (m_observer.resized)
        m_observer.resized();
}

void TBitmap::replaceStore(int width, int height, const QImage& keep)
{
    auto store = std::make_shared<Store>();
    store->stride = qsizetype {width} + kScrollRoom;
    const qsizetype count = store->stride * height;
    store->pixels.reset(new (std::nothrow) QRgb[static_cast<std::size_t>(count)]);
    if (!store->pixels)
        throw Exception("Out of system resources");
    std::fill_n(store->pixels.get(), count, ColorToRGB(m_fillColor));
    m_store = std::move(store);
    m_origin = 0;
    m_width = width;
    m_height = height;
    const int w = std::min(width, keep.width());
    const int h = std::min(height, keep.height());
    for (int y = 0; y < h; ++y)
        std::memcpy(row(y), keep.constScanLine(y), static_cast<std::size_t>(w) * 4);
}

void TBitmap::compact()
{
    if (m_origin == 0)
        return;
    const int origin = m_origin;
    m_origin = 0;
    for (int y = 0; y < m_height; ++y)
        std::memmove(row(y), row(y) + origin, static_cast<std::size_t>(m_width) * 4);
}

void TBitmap::makeView()
{
    if (!m_store || m_width == 0 || m_height == 0) {
        m_image = QImage();
        return;
    }
    auto* keep = new std::shared_ptr<Store>(m_store);
    m_image = QImage(
        reinterpret_cast<uchar*>(row(0)), m_width, m_height, m_store->stride * 4,
        QImage::Format_RGB32,
        [](void* store) { delete static_cast<std::shared_ptr<Store>*>(store); }, keep);
    if (m_image.isNull())
        delete keep;
}

void TBitmap::detach()
{
    if (m_image.isNull() || m_image.isDetached())
        return;
    replaceStore(m_width, m_height, m_image);
    makeView();
}

bool TBitmap::scrollLeftInPlace(const QRect& moved, int by)
{
    // The pixels the copy does not reach move too, and are moved back: worth it while they
    // are few (a chart's surface reaches a little beyond the part it scrolls).
    const std::int64_t all = std::int64_t {m_width} * m_height;
    const std::int64_t outside = all - std::int64_t {moved.width()} * moved.height();
    if (!m_store || by <= 0 || by > kScrollRoom || moved.left() != 0 ||
        moved.right() + by >= m_width || outside > all / 4)
        return false;
    if (m_origin + m_width + by > m_store->stride)
        compact();
    for (int y = 0; y < m_height; ++y) {
        QRgb* r = row(y);
        // From here on the row keeps its pixels: past the copy's right edge, or all of it.
        const int keep = y >= moved.top() && y <= moved.bottom() ? moved.width() : 0;
        std::memmove(r + by + keep, r + keep, static_cast<std::size_t>(m_width - keep) * 4);
    }
    m_origin += by;
    makeView();
    return true;
}

void TBitmap::notifyChanged(const QRect& r) const
{
    if (m_observer.changed && !r.isEmpty())
        m_observer.changed(r);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect)
{
    TBitmap& to = m_bitmap;
    const QImage& from = source.m_bitmap.m_image;
    const QRect d = toQRect(dest);
    QRect s = toQRect(sourceRect);
    // A plain copy: the smaller of the two sizes, clipped to both surfaces.
    s.setSize(s.size().boundedTo(d.size()));
    const int dx = d.left() - s.left();
    const int dy = d.top() - s.top();
    s &= from.rect();
    s &= to.m_image.rect().translated(-dx, -dy);
    if (s.isEmpty())
        return;
    to.detach();
    const bool same = &source == this;
    const QRect moved = s.translated(dx, dy);
    // A strip chart's scroll to the left moves where the surface starts, not its pixels.
    if (!same || dy != 0 || dx >= 0 || !to.scrollLeftInPlace(moved, -dx)) {
        const auto rowBytes = static_cast<std::size_t>(s.width()) * 4;
        const auto copyRow = [&](int y) {
            std::memmove(to.row(y + dy) + s.left() + dx,
                         from.constScanLine(y) + qsizetype {s.left()} * 4, rowBytes);
        };
        if (same && dy > 0) {
            for (int y = s.bottom(); y >= s.top(); --y)
                copyRow(y);
        } else {
            for (int y = s.top(); y <= s.bottom(); ++y)
                copyRow(y);
        }
    }
    if (same && m_bitmap.m_observer.scrolled)
        m_bitmap.m_observer.scrolled(s | moved, dx, dy);
    else
        m_bitmap.notifyChanged(moved);
}

void TCanvas::FillRect(const TRect& rect)
{
    m_bitmap.m_fillColor = m_brush.Color;
    const QRect r = toQRect(rect) & m_bitmap.m_image.rect();
    if (r.isEmpty())
        return;
    m_bitmap.detach();
    const QRgb rgb = ColorToRGB(m_brush.Color);
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::fill_n(m_bitmap.row(y) + r.left(), r.width(), rgb);
    m_bitmap.notifyChanged(r);
}

void TCanvas::MoveTo(int x, int y)
{
    m_penX = x;
    m_penY = y;
}

void TCanvas::LineTo(int x, int y)
{
    const QImage& image = m_bitmap.m_image;
    const QRgb rgb = ColorToRGB(m_pen.Color);
    int x0 = m_penX;
    int y0 = m_penY;
    m_penX = x;
    m_penY = y;
    if (image.isNull())
        return;
    m_bitmap.detach();
    QRect touched;
    if (y0 == y) {
        // The common case, a row: one clipped fill.
        const int left = std::max(x0 < x ? x0 : x + 1, 0);
        const int right = std::min(x0 < x ? x : x0 + 1, image.width());
        if (y0 < 0 || y0 >= image.height() || left >= right)
            return;
        // Only the pixels not yet the pen's colour are told as changed: a chart redraws its
        // grid lines across every sample, and all but the newest column already show them.
        QRgb* row = m_bitmap.row(y0);
        QRgb* first = const_cast<QRgb*>(firstOther(row + left, row + right, rgb));
        if (first == row + right)
            return;
        QRgb* last = row + right;
        while (last[-1] == rgb)
            --last;
        std::fill(first, last, rgb);
        touched = QRect(static_cast<int>(first - row), y0, static_cast<int>(last - first), 1);
    } else {
        // Bresenham, stopping before the end point.
        const int dx = std::abs(x - x0);
        const int dy = -std::abs(y - y0);
        const int sx = x0 < x ? 1 : -1;
        const int sy = y0 < y ? 1 : -1;
        int err = dx + dy;
        while (x0 != x || y0 != y) {
            if (image.rect().contains(x0, y0)) {
                m_bitmap.row(y0)[x0] = rgb;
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
