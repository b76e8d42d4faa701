#include "XcbWindowCaptions.h"

#include "Xcb.h"
#include "platform/base/SysUtils.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

namespace {

// Whether Xlib would write the text as a STRING, Latin-1 (what Qt's WM_NAME is for such a
// text); anything else it writes as compound text, and Qt is left to it.
bool latin1String(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!(u == '\t' || u == '\n' || (u >= 0x20 && u < 0x7f) || (u >= 0xa0 && u <= 0xff)))
            return false;
    }
    return true;
}

// Qt selects property notices on its top-level windows, for the window manager's changes of
// their state (minimized, maximized, full screen) and frame. A window retitled at every
// sample is answered by the window manager at every sample (openbox writes the visible name
// and the visible icon name), and each notice woke both of Qt's threads. So while such a
// window is shown its property notices are off. What Qt watched them for comes with
// structure events, which Qt still gets: the window mapped, unmapped, moved, resized or
// reframed. At each of those Qt is sent a notice of the three properties of its own, and
// reads them again. Unmapped (hidden or minimized), the window has its notices back.
class XcbWindowCaptions final : public IWindowCaptions, public QAbstractNativeEventFilter {
public:
    XcbWindowCaptions()
    {
        xcb_connection_t* c = xcb::qtConnection();
        if (!c || QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        m_connection = c;
        // The caption goes up with the sample's drawing.
        m_flush = std::make_unique<xcb::FlushBeforeSleep>(c);
        qApp->installNativeEventFilter(this);
    }

    ~XcbWindowCaptions() override
    {
        if (!m_connection)
            return;
        qApp->removeNativeEventFilter(this);
        giveNoticesBack();
        xcb_flush(m_connection);
    }

    XcbWindowCaptions(const XcbWindowCaptions&) = delete;
    XcbWindowCaptions& operator=(const XcbWindowCaptions&) = delete;

    bool write(QWidget& window, const QString& caption) override
    {
        if (!m_connection || !window.isWindow() || !latin1String(caption))
            return false;
        // As Qt writes them: the text in UTF-8 for the window manager, in Latin-1 for
        // programs that read only the old property (the same bytes for ASCII).
        const QByteArray latin1 = caption.toLatin1();
        // Qt's window-modified mark
        if (latin1.contains("[*]"))
            return false;
        const auto id = static_cast<xcb_window_t>(window.internalWinId());
        if (!id || !atomsKnown())
            return false;
        if (id != m_quiet) {
            giveNoticesBack();
            quieten(id);
        }
        const bool ascii =
            IsAscii(std::string_view(latin1.constData(), static_cast<std::size_t>(latin1.size())));
        const QByteArray utf8 = ascii ? latin1 : caption.toUtf8();
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_netWmName, m_utf8String, 8,
                            static_cast<std::uint32_t>(utf8.size()), utf8.constData());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(latin1.size()),
                            latin1.constData());
        m_flush->pending();
        return true;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto kind = event->response_type & 0x7f;
        // The server's time as Qt last saw it: a notice of ours must not say a time Qt
        // would take as newer than its own.
        if (kind == XCB_PROPERTY_NOTIFY)
            m_time = reinterpret_cast<const xcb_property_notify_event_t*>(event)->time;
        if (m_quiet == XCB_WINDOW_NONE)
            return false;
        switch (kind) {
        case XCB_UNMAP_NOTIFY:
            if (reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window == m_quiet) {
                const xcb_window_t window = m_quiet;
                giveNoticesBack();
                tellQt(window);
            }
            break;
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == m_quiet)
                m_quiet = XCB_WINDOW_NONE;
            break;
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == m_quiet)
                tellQtSoon();
            break;
        case XCB_CONFIGURE_NOTIFY:
            if (reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == m_quiet)
                tellQtSoon();
            break;
        case XCB_REPARENT_NOTIFY:
            if (reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == m_quiet)
                tellQtSoon();
            break;
        default: break;
        }
        return false;
    }

private:
    // Asked for at the first caption, not at start.
    bool atomsKnown()
    {
        if (!m_atomsAsked) {
            m_atomsAsked = true;
            const auto atoms =
                xcb::internAtoms(m_connection, {"_NET_WM_NAME", "UTF8_STRING", "WM_STATE",
                                                "_NET_WM_STATE", "_NET_FRAME_EXTENTS"});
            m_netWmName = atoms[0];
            m_utf8String = atoms[1];
            m_watched = {atoms[2], atoms[3], atoms[4]};
        }
        return m_netWmName != XCB_ATOM_NONE && m_utf8String != XCB_ATOM_NONE;
    }

    // The events Qt selects on the window, asked once per window: Qt sets them as it makes
    // the window and does not change them.
    std::uint32_t eventMask(xcb_window_t window)
    {
        if (window != m_maskWindow) {
            const auto attributes = xcb::own(xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
            // Unknown: left as it is.
            m_mask = attributes ? attributes->your_event_mask : 0;
            m_maskWindow = window;
        }
        return m_mask;
    }

    void quieten(xcb_window_t window)
    {
        const std::uint32_t mask = eventMask(window);
        if (!(mask & XCB_EVENT_MASK_PROPERTY_CHANGE))
            return;
        const std::uint32_t quiet = mask & ~std::uint32_t {XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &quiet);
        m_quiet = window;
    }

    void giveNoticesBack()
    {
        if (m_quiet == XCB_WINDOW_NONE)
            return;
        // Checked, and its answer dropped: a window that is gone by now is no error for Qt
        // to report.
        const xcb_void_cookie_t cookie =
            xcb_change_window_attributes_checked(m_connection, m_quiet, XCB_CW_EVENT_MASK, &m_mask);
        xcb_discard_reply(m_connection, cookie.sequence);
        m_quiet = XCB_WINDOW_NONE;
        m_flush->pending();
    }

    // A notice of each watched property, sent to Qt alone (an event with no mask goes to the
    // window's maker): Qt reads them from the server as for the window manager's own.
    void tellQt(xcb_window_t window)
    {
        for (const xcb_atom_t atom : m_watched) {
            if (atom == XCB_ATOM_NONE)
                continue;
            xcb_property_notify_event_t notice {};
            notice.response_type = XCB_PROPERTY_NOTIFY;
            notice.window = window;
            notice.atom = atom;
            notice.time = m_time;
            notice.state = XCB_PROPERTY_NEW_VALUE;
            xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&notice));
        }
        m_flush->pending();
    }

    // Once for a burst of structure events (a window dragged or resized sends many).
    void tellQtSoon()
    {
        if (m_tellPending)
            return;
        m_tellPending = true;
        QTimer::singleShot(0, m_flush.get(), [this] {
            m_tellPending = false;
            if (m_quiet != XCB_WINDOW_NONE)
                tellQt(m_quiet);
        });
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_maskWindow = 0;
    std::uint32_t m_mask = 0;
    // The window whose property notices are off, if any.
    xcb_window_t m_quiet = XCB_WINDOW_NONE;
    bool m_tellPending = false;
    xcb_timestamp_t m_time = XCB_CURRENT_TIME;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_utf8String = XCB_ATOM_NONE;
    std::array<xcb_atom_t, 3> m_watched {};
    bool m_atomsAsked = false;
    std::unique_ptr<xcb::FlushBeforeSleep> m_flush;
};

} // namespace

std::unique_ptr<IWindowCaptions> MakeXcbWindowCaptions()
{
    return std::make_unique<XcbWindowCaptions>();
}

} // namespace platform
