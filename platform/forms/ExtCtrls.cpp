#include "ExtCtrls.h"

#include "ImageWindows.h"
#include "platform/base/Backend.h"
#include "platform/base/Dispatch.h"

#include <QAbstractEventDispatcher>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

// The images with pixels waiting for the server.
std::vector<TImage*>& waitingImages()
{
    static std::vector<TImage*> images;
    return images;
}

std::int64_t area(const QRect& r) { return std::int64_t {r.width()} * r.height(); }

// What a move within `visible` to `moved` leaves uncovered, where that is one strip along
// a side (a scroll); null otherwise.
QRect uncoveredStrip(const QRect& visible, const QRect& moved)
{
    if (moved.isEmpty())
        return visible;
    if (moved.top() == visible.top() && moved.bottom() == visible.bottom()) {
        if (moved.left() == visible.left())
            return QRect(QPoint(moved.right() + 1, visible.top()), visible.bottomRight());
        if (moved.right() == visible.right())
            return QRect(visible.topLeft(), QPoint(moved.left() - 1, visible.bottom()));
    }
    if (moved.left() == visible.left() && moved.right() == visible.right()) {
        if (moved.top() == visible.top())
            return QRect(QPoint(visible.left(), moved.bottom() + 1), visible.bottomRight());
        if (moved.bottom() == visible.bottom())
            return QRect(visible.topLeft(), QPoint(visible.right(), moved.top() - 1));
    }
    return {};
}

int bevelSize(TBevelCut cut, int width) { return cut == TBevelCut::bvNone ? 0 : width; }

void drawBevel(QPainter& p, QRect& r, TBevelCut cut, int width)
{
    if (cut == TBevelCut::bvNone)
        return;
    const QColor light = QColor::fromRgb(ColorToRGB(clBtnHighlight));
    const QColor dark = QColor::fromRgb(ColorToRGB(clBtnShadow));
    for (int i = 0; i < width; ++i) {
        if (cut != TBevelCut::bvSpace) {
            const QColor topLeft = cut == TBevelCut::bvLowered ? dark : light;
            const QColor bottomRight = cut == TBevelCut::bvLowered ? light : dark;
            // One-pixel rectangles, not lines: at a device-pixel ratio of 2 a line is one
            // device pixel thin beside a gap, a rectangle grows with the window.
            p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
            p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
            p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
            p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
        }
        r.adjust(1, 1, -1, -1);
    }
}

} // namespace

TPanel::TPanel(QWidget* parent, TComponent* owner) : QWidget(parent), TComponent(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(185, 41);
    m_settledSize = size();
    updateClientRect();
}

void TPanel::SetBounds(int left, int top, int width, int height)
{
    placeAt(QRect(left, top, std::max(0, width), std::max(0, height)));
}

void TPanel::placeAt(const QRect& rect)
{
    setGeometry(rect);
    settle();
}

void TPanel::SetBevelOuter(TBevelCut cut)
{
    m_bevelOuter = cut;
    updateClientRect();
}

void TPanel::SetBevelInner(TBevelCut cut)
{
    m_bevelInner = cut;
    updateClientRect();
}

void TPanel::SetBevelWidth(int width)
{
    m_bevelWidth = std::max(1, width);
    updateClientRect();
}

void TPanel::SetBorderWidth(int width)
{
    m_borderWidth = std::max(0, width);
    updateClientRect();
}

void TPanel::SetColor(TColor color)
{
    m_color = color;
    update();
}

void TPanel::SetCaption(const std::string& caption)
{
    m_caption = caption;
    update();
}

QRect TPanel::ClientRect() const
{
    const int inset = bevelSize(m_bevelOuter, m_bevelWidth) + m_borderWidth +
                      bevelSize(m_bevelInner, m_bevelWidth);
    return rect().adjusted(inset, inset, -inset, -inset);
}

void TPanel::updateClientRect()
{
    AlignControls(this, ClientRect());
    update();
}

void TPanel::settle()
{
    if (size() == m_settledSize)
        return;
    m_settledSize = size();
    updateClientRect();
    if (m_hasWindow && OnResize)
        dispatch([this] { OnResize(this); });
}

void TPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    settle();
}

void TPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_hasWindow)
        return;
    // The panel's window exists from its first show on; that brings the first notice.
    m_hasWindow = true;
    settle();
    if (OnResize)
        dispatch([this] { OnResize(this); });
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect();
    drawBevel(p, r, m_bevelOuter, m_bevelWidth);
    // The border and the inside take the panel's colour; the inner bevel sits on the border.
    p.fillRect(r, QColor::fromRgb(ColorToRGB(m_color)));
    r.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    drawBevel(p, r, m_bevelInner, m_bevelWidth);
    if (!m_caption.empty()) {
        p.setPen(QColor::fromRgb(ColorToRGB(clWindowText)));
        QString text = QString::fromLocal8Bit(m_caption.c_str());
        text.remove(QLatin1Char('&'));
        p.drawText(ClientRect(), Qt::AlignCenter, text);
    }
}

TImage::TImage(QWidget* parent, TComponent* owner) : QWidget(parent), TComponent(owner)
{
    // Every pixel is painted here, so Qt may move shown pixels instead of repainting them.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(105, 105);
    IImageWindows* server = Backend<IImageWindows>::installed();
    if (server && server->available()) {
        m_server = server;
        server->track(*this, [this] { repaintFromImage(); });
        setAfterHandler(&TImage::putAllPending);
        // Drawing outside any handler goes up at the event loop's next pass.
        if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
            connect(loop, &QAbstractEventDispatcher::awake, this, [this] { putPending(); });
        // A window of its own to draw on; the parents need none.
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
    }
}

TImage::~TImage()
{
    std::erase(waitingImages(), this);
    if (m_server && Backend<IImageWindows>::installed() == m_server)
        m_server->untrack(*this);
}

void TImage::SetBounds(int left, int top, int width, int height)
{
    placeAt(QRect(left, top, std::max(0, width), std::max(0, height)));
}

void TImage::placeAt(const QRect& rect)
{
    if (rect.size() != size())
        update();
    setGeometry(rect);
    // WORKAROUND: Qt leaves the native window of a hidden control at its old size, and at
    // the window's first expose lays the control out at that size again.
    if (QWindow* window = windowHandle(); window && !isVisible())
        window->resize(rect.size());
}

TBitmap& TImage::Bitmap()
{
    if (!m_bitmap) {
        m_bitmap = std::make_unique<TBitmap>();
        attach();
    }
    return *m_bitmap;
}

TCanvas& TImage::Canvas()
{
    if (!m_bitmap) {
        m_bitmap = std::make_unique<TBitmap>(width(), height());
        attach();
    }
    return m_bitmap->Canvas();
}

void TImage::attach()
{
    TBitmap::Observer observer;
    observer.changed = [this](const QRect& r) {
        if (onServer()) {
            putLater(r & rect());
            return;
        }
        update(r);
    };
    observer.scrolled = [this](const QRect& area, int dx, int dy) {
        // Shown pixels move with the surface's; what the move uncovers is repainted.
        const QRect visible = area & rect();
        if (visible.isEmpty())
            return;
        if (onServer()) {
            const QRect source = visible.translated(-dx, -dy) & visible;
            const QRect moved = source.translated(dx, dy);
            // What waits goes up after the move where its pixels went; what the move covers
            // no longer waits.
            QRegion waiting;
            if (!m_pending.isEmpty()) {
                waiting =
                    (QRegion(m_pending) - moved) + QRegion(m_pending & source).translated(dx, dy);
                m_pending = QRect();
                std::erase(waitingImages(), this);
            }
            if (!source.isEmpty())
                m_server->move(*this, source, dx, dy);
            for (const QRect& r : waiting)
                putNow(r);
            if (const QRect strip = uncoveredStrip(visible, moved); !strip.isNull())
                putLater(strip);
            else
                for (const QRect& r : QRegion(visible) - moved)
                    putLater(r);
            return;
        }
        scroll(dx, dy, visible);
    };
    observer.resized = [this] { update(); };
    m_bitmap->SetObserver(std::move(observer));
    update();
}

bool TImage::onServer()
{
    if (m_server && m_server->ready(*this)) {
        m_serverDrawn = true;
        return true;
    }
    // Qt moves and flushes its own copy of the pixels: bring that up to date first.
    repaintFromImage();
    return false;
}

void TImage::putLater(const QRect& r)
{
    if (r.isEmpty())
        return;
    if (m_pending.isEmpty()) {
        m_pending = r;
        waitingImages().push_back(this);
        return;
    }
    // One picture where the two nearly fill the rectangle around them; else what waited goes
    // up first.
    const QRect both = m_pending | r;
    if (area(both) > area(m_pending) + area(r)) {
        putNow(m_pending);
        m_pending = r;
        return;
    }
    m_pending = both;
}

void TImage::putPending()
{
    if (m_pending.isEmpty())
        return;
    const QRect pending = std::exchange(m_pending, QRect());
    std::erase(waitingImages(), this);
    putNow(pending);
}

void TImage::putNow(const QRect& r)
{
    // Clipped: the surface may have shrunk since the pixels waited.
    if (m_server && m_bitmap)
        m_server->put(*this, m_bitmap->Image(), r & m_bitmap->Image().rect());
}

void TImage::putAllPending() noexcept
{
    try {
        const std::vector<TImage*> waiting = waitingImages();
        for (TImage* image : waiting)
            image->putPending();
    } catch (...) {
        reportCurrentException();
    }
}

void TImage::repaintFromImage()
{
    if (!m_serverDrawn)
        return;
    m_serverDrawn = false;
    update();
}

void TImage::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect dirty = event->rect();
    QRegion uncovered(dirty);
    if (m_bitmap && !m_bitmap->Empty()) {
        const QRect shown = dirty & m_bitmap->Image().rect();
        p.drawImage(shown.topLeft(), m_bitmap->Image(), shown);
        uncovered -= shown;
    }
    // Where the surface does not reach, the parent shows through.
    if (!uncovered.isEmpty()) {
        const QColor back = parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                           : palette().color(QPalette::Window);
        const auto* panel = dynamic_cast<const TPanel*>(parentWidget());
        const QColor fill = panel ? QColor::fromRgb(ColorToRGB(panel->Color())) : back;
        for (const QRect& r : uncovered)
            p.fillRect(r, fill);
    }
}

} // namespace platform
