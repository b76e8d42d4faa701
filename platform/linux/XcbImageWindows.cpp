#include "XcbImageWindows.h"

#include "Xcb.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

using xcb::own;

// Not a state the server sends: before the first notice, and while hidden.
constexpr std::uint8_t kVisibilityUnknown = 0xff;

class XcbImageWindows final : public QObject,
                              public IImageWindows,
                              public QAbstractNativeEventFilter {
public:
    XcbImageWindows()
    {
        xcb_connection_t* c = xcb::qtConnection();
        if (!c || QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        // The image's RGB32 pixels go up as they are: little-endian 32-bit pixels.
        const xcb_setup_t* setup = xcb_get_setup(c);
        if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
            return;
        m_connection = c;
        m_maxRequestBytes = std::size_t {xcb_get_maximum_request_length(c)} * 4;
        qApp->installNativeEventFilter(this);
        m_flush = std::make_unique<xcb::FlushBeforeSleep>(c);
    }

    ~XcbImageWindows() override
    {
        if (!m_connection)
            return;
        if (qApp)
            qApp->removeNativeEventFilter(this);
        for (Tracked& t : m_tracked)
            t.widget->removeEventFilter(this);
        if (m_gc)
            xcb_free_gc(m_connection, m_gc);
        xcb_flush(m_connection);
    }

    bool available() override { return m_connection != nullptr; }

    void track(QWidget& widget, std::function<void()> repaint) override
    {
        if (!m_connection)
            return;
        m_tracked.push_back({&widget, std::move(repaint)});
        widget.installEventFilter(this);
        if (widget.internalWinId())
            adopt(m_tracked.back());
    }

    void untrack(QWidget& widget) override
    {
        widget.removeEventFilter(this);
        std::erase_if(m_tracked, [&](const Tracked& t) { return t.widget == &widget; });
    }

    bool drawable(QWidget& widget) override
    {
        Tracked* t = find(widget);
        // A display Qt scales gets the image scaled, which only Qt's painting does.
        if (!t || !widget.isVisible() || widget.devicePixelRatioF() != 1.0)
            return false;
        if (static_cast<xcb_window_t>(widget.internalWinId()) != t->window)
            adopt(*t);
        return t->drawable;
    }

    bool ready(QWidget& widget) override
    {
        return drawable(widget) && find(widget)->visibility == XCB_VISIBILITY_UNOBSCURED;
    }

    void put(QWidget& widget, const QImage& image, const QRect& rect) override
    {
        const Tracked* t = find(widget);
        if (!t || !t->drawable || rect.isEmpty())
            return;
        const auto rowBytes = static_cast<std::size_t>(rect.width()) * 4;
        const auto stride = static_cast<std::size_t>(image.bytesPerLine());
        // A put of more rows than one request holds goes in bands.
        const int bandRows = static_cast<int>(
            std::max<std::size_t>(1, (m_maxRequestBytes - kPutImageHeader) / rowBytes));
        // rect lies inside the image, as put() is given it: rows found by the stride,
        // not asked of the image one by one (a column of a chart is a row per pixel).
        const std::uint8_t* first = image.constBits() + std::size_t(rect.left()) * 4;
        for (int y = rect.top(); y <= rect.bottom(); y += bandRows) {
            const int rows = std::min(bandRows, rect.bottom() + 1 - y);
            const std::size_t bytes = rowBytes * static_cast<std::size_t>(rows);
            const std::uint8_t* data = first + stride * std::size_t(y);
            if (rows > 1 && rowBytes != stride) {
                m_rows.resize(bytes);
                std::uint8_t* to = m_rows.data();
                for (int i = 0; i < rows; ++i, to += rowBytes, data += stride)
                    std::memcpy(to, data, rowBytes);
                data = m_rows.data();
            }
            xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, t->window, m_gc,
                          static_cast<std::uint16_t>(rect.width()),
                          static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(rect.left()),
                          static_cast<std::int16_t>(y), 0, t->depth,
                          static_cast<std::uint32_t>(bytes), data);
        }
        m_flush->pending();
    }

    void move(QWidget& widget, const QRect& source, int dx, int dy) override
    {
        const Tracked* t = find(widget);
        if (!t || !t->drawable || source.isEmpty())
            return;
        xcb_copy_area(
            m_connection, t->window, t->window, m_gc, static_cast<std::int16_t>(source.left()),
            static_cast<std::int16_t>(source.top()), static_cast<std::int16_t>(source.left() + dx),
            static_cast<std::int16_t>(source.top() + dy),
            static_cast<std::uint16_t>(source.width()),
            static_cast<std::uint16_t>(source.height()));
        m_flush->pending();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Hide) {
            for (Tracked& t : m_tracked)
                if (t.widget == watched) {
                    if (event->type() == QEvent::WinIdChange)
                        adopt(t);
                    else
                        t.visibility = kVisibilityUnknown;
                }
        }
        return false;
    }

public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || m_tracked.empty())
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_VISIBILITY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
            if (Tracked* t = find(notify->window)) {
                t->visibility = notify->state;
                // A move under another window, or off the screen, loses the pixels it
                // would have moved: the window is repainted whole.
                if (notify->state != XCB_VISIBILITY_UNOBSCURED)
                    t->repaint();
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            // Only Qt places the control's window, and the server's notice of a place Qt
            // gave it may come after Qt gave it another while hidden (a form shown for a
            // moment to learn its frame, then laid out). Qt would take the late notice as
            // the window system's word and lay the control out at the old size.
            const auto* notify = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (const Tracked* t = find(notify->window))
                return QRect(notify->x, notify->y, notify->width, notify->height) !=
                       placeInNativeParent(*t->widget);
            break;
        }
        case XCB_EXPOSE:
            // Qt answers an expose from its backing store, which the server drawing left
            // behind: it repaints from the image first.
            if (Tracked* t = find(reinterpret_cast<const xcb_expose_event_t*>(event)->window))
                t->repaint();
            break;
        default: break;
        }
        return false; // Qt goes on with every other event
    }

private:
    struct Tracked {
        QWidget* widget;
        std::function<void()> repaint;
        xcb_window_t window = 0;
        std::uint8_t depth = 0;
        bool drawable = false;
        std::uint8_t visibility = kVisibilityUnknown;
    };

    // PutImage's fixed part, in bytes.
    static constexpr std::size_t kPutImageHeader = 24;

    Tracked* find(const QWidget& widget)
    {
        for (Tracked& t : m_tracked)
            if (t.widget == &widget)
                return &t;
        return nullptr;
    }

    Tracked* find(xcb_window_t window)
    {
        for (Tracked& t : m_tracked)
            if (t.window == window && window != 0)
                return &t;
        return nullptr;
    }

    // Where Qt puts the control's window, in the native parent's device pixels.
    static QRect placeInNativeParent(const QWidget& widget)
    {
        const QWidget* parent = widget.nativeParentWidget();
        const QPoint at = parent ? widget.mapTo(parent, QPoint(0, 0)) : widget.pos();
        const QWindow* window = widget.windowHandle();
        const qreal scale = window ? window->devicePixelRatio() : 1.0;
        return {QPoint(qRound(at.x() * scale), qRound(at.y() * scale)), widget.size() * scale};
    }

    // A new window for the control: can its pixels go up as the image's are, and from now
    // on the server tells when it is covered or uncovered. Selected before the window is
    // first shown, so the first notice comes with the first map.
    void adopt(Tracked& t)
    {
        t.window = static_cast<xcb_window_t>(t.widget->internalWinId());
        t.drawable = false;
        t.visibility = kVisibilityUnknown;
        if (!t.window)
            return;
        xcb_connection_t* c = m_connection;
        const auto attributesCookie = xcb_get_window_attributes(c, t.window);
        const auto geometryCookie = xcb_get_geometry(c, t.window);
        const auto attributes = own(xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
        const auto geometry = own(xcb_get_geometry_reply(c, geometryCookie, nullptr));
        if (!attributes || !geometry || !rgb32(attributes->visual, geometry->depth))
            return;
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
        xcb_change_window_attributes(c, t.window, XCB_CW_EVENT_MASK, &mask);
        if (!m_gc || m_gcDepth != geometry->depth) {
            if (m_gc)
                xcb_free_gc(c, m_gc);
            m_gc = xcb_generate_id(c);
            // No exposure events for the copies: what a copy cannot move is repainted whole
            // on the visibility notice instead.
            const std::uint32_t exposures = 0;
            xcb_create_gc(c, m_gc, t.window, XCB_GC_GRAPHICS_EXPOSURES, &exposures);
            m_gcDepth = geometry->depth;
        }
        t.depth = geometry->depth;
        t.drawable = true;
        m_flush->pending();
    }

    // Whether the visual takes the image's 0xffRRGGBB pixels unchanged: true colour,
    // 8 bits a channel, 32 bits a pixel.
    bool rgb32(xcb_visualid_t visual, std::uint8_t depth) const
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        bool wide = false;
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == depth)
                wide = f.data->bits_per_pixel == 32;
        if (!wide || (depth != 24 && depth != 32))
            return false;
        for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
            for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
                for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                    if (v.data->visual_id == visual)
                        return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                               v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
                               v.data->blue_mask == 0xff;
        return false;
    }

    xcb_connection_t* m_connection = nullptr;
    std::size_t m_maxRequestBytes = 0;
    std::vector<Tracked> m_tracked;
    xcb_gcontext_t m_gc = 0;
    std::uint8_t m_gcDepth = 0;
    std::vector<std::uint8_t> m_rows;
    std::unique_ptr<xcb::FlushBeforeSleep> m_flush;
};

} // namespace

std::unique_ptr<IImageWindows> MakeXcbImageWindows() { return std::make_unique<XcbImageWindows>(); }

} // namespace platform
