#include "XcbWindowCaptions.h"

#include "Xcb.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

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

class XcbWindowCaptions final : public IWindowCaptions {
public:
    XcbWindowCaptions()
    {
        xcb_connection_t* c = xcb::qtConnection();
        if (!c || QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        m_connection = c;
        // The caption goes up with the sample's drawing.
        m_flush = std::make_unique<xcb::FlushBeforeSleep>(c);
    }

    bool write(QWidget& window, const QString& caption) override
    {
        if (!m_connection || !window.isWindow() || !latin1String(caption) ||
            // Qt's window-modified mark
            caption.contains(QLatin1String("[*]")))
            return false;
        const auto id = static_cast<xcb_window_t>(window.internalWinId());
        if (!id || !atomsKnown())
            return false;
        // Qt selects property notices on its windows, for the window manager's changes of
        // their state: for the writes of our own, which tell Qt nothing, they are deselected,
        // and would otherwise wake both of Qt's threads at every sample. The server carries
        // out a client's requests in a row, so no other client's change falls in between.
        const std::uint32_t mask = eventMask(id);
        const std::uint32_t quiet = mask & ~std::uint32_t {XCB_EVENT_MASK_PROPERTY_CHANGE};
        if (quiet != mask)
            xcb_change_window_attributes(m_connection, id, XCB_CW_EVENT_MASK, &quiet);
        // As Qt writes them: the text in UTF-8 for the window manager, in Latin-1 for
        // programs that read only the old property.
        const QByteArray utf8 = caption.toUtf8();
        const QByteArray latin1 = caption.toLatin1();
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_netWmName, m_utf8String, 8,
                            static_cast<std::uint32_t>(utf8.size()), utf8.constData());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(latin1.size()),
                            latin1.constData());
        if (quiet != mask)
            xcb_change_window_attributes(m_connection, id, XCB_CW_EVENT_MASK, &mask);
        m_flush->pending();
        return true;
    }

private:
    // Asked for at the first caption, not at start.
    bool atomsKnown()
    {
        if (!m_atomsAsked) {
            m_atomsAsked = true;
            const auto atoms = xcb::internAtoms(m_connection, {"_NET_WM_NAME", "UTF8_STRING"});
            m_netWmName = atoms[0];
            m_utf8String = atoms[1];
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

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_maskWindow = 0;
    std::uint32_t m_mask = 0;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_utf8String = XCB_ATOM_NONE;
    bool m_atomsAsked = false;
    std::unique_ptr<xcb::FlushBeforeSleep> m_flush;
};

} // namespace

std::unique_ptr<IWindowCaptions> MakeXcbWindowCaptions()
{
    return std::make_unique<XcbWindowCaptions>();
}

} // namespace platform
