#include "XembedTrayWatch.h"

#include "Xcb.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

namespace platform {

namespace {

// The XEmbed tray selection of the screen Qt draws on (the display's default screen).
xcb_atom_t traySelection(xcb_connection_t* c)
{
    static xcb_atom_t selection = XCB_NONE;
    if (selection == XCB_NONE) {
        char* host = nullptr;
        int display = 0;
        int screen = 0;
        if (xcb_parse_display(nullptr, &host, &display, &screen))
            std::free(host);
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
        selection = xcb::internAtom(c, name.toStdString());
    }
    return selection;
}

xcb_window_t trayOwner(xcb_connection_t* c, xcb_atom_t selection)
{
    const auto owner =
        xcb::own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner ? owner->owner : XCB_NONE;
}

} // namespace

quintptr pluginTrayWindow()
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!native || !screen)
        return 0;
    return reinterpret_cast<quintptr>(
        native->nativeResourceForScreen(QByteArrayLiteral("traywindow"), screen));
}

bool xembedTrayPresent()
{
    xcb_connection_t* c = xcb::qtConnection();
    if (!c)
        return false;
    const xcb_atom_t selection = traySelection(c);
    return selection != XCB_NONE && trayOwner(c, selection) != XCB_NONE;
}

namespace {

// Tells once when the tray's window is destroyed, or when a tray announces that it took the
// selection (the MANAGER message on the root window, whose structure events Qt selects).
// The events come through Qt's own event handling, so watching costs nothing while the
// tray stays: no request, no wake-up.
class XembedTrayWatch final : public TrayWatch, public QAbstractNativeEventFilter {
public:
    XembedTrayWatch(xcb_window_t owner, xcb_atom_t selection, xcb_atom_t manager,
                    std::function<void()> changed)
        : m_owner(owner), m_selection(selection), m_manager(manager), m_changed(std::move(changed))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~XembedTrayWatch() override
    {
        if (auto* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (m_told || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        bool changed = false;
        switch (event->response_type & 0x7f) {
        case XCB_DESTROY_NOTIFY:
            changed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == m_owner;
            break;
        case XCB_CLIENT_MESSAGE: {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            changed = client->type == m_manager && client->format == 32 &&
                      client->data.data32[1] == m_selection;
            break;
        }
        default: break;
        }
        if (changed) {
            m_told = true;
            m_changed();
        }
        // Qt follows the tray through the same events.
        return false;
    }

private:
    xcb_window_t m_owner;
    xcb_atom_t m_selection;
    xcb_atom_t m_manager;
    std::function<void()> m_changed;
    bool m_told = false;
};

} // namespace

std::unique_ptr<TrayWatch> watchXembedTray(std::function<void()> changed)
{
    xcb_connection_t* c = xcb::qtConnection();
    if (!c)
        return nullptr;
    static const xcb_atom_t manager = xcb::internAtom(c, "MANAGER");
    const xcb_atom_t selection = traySelection(c);
    if (manager == XCB_NONE || selection == XCB_NONE)
        return nullptr;
    const xcb_window_t owner = trayOwner(c, selection);
    if (owner == XCB_NONE)
        return nullptr;
    // Adds structure events to what this connection already selects on the tray's window
    // (Qt selects them too, to dock again after a restart). Either request fails when the
    // window is gone by now: no watch then, and the caller looks again later.
    xcb_generic_error_t* error = nullptr;
    const auto attributes =
        xcb::own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, owner), &error));
    std::free(error);
    if (!attributes)
        return nullptr;
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (xcb::own(xcb_request_check(
            c, xcb_change_window_attributes_checked(c, owner, XCB_CW_EVENT_MASK, &mask))))
        return nullptr;
    auto watch = std::make_unique<XembedTrayWatch>(owner, selection, manager, std::move(changed));
    // A tray that took over before the events were selected would go unnoticed.
    if (trayOwner(c, selection) != owner)
        return nullptr;
    return watch;
}

} // namespace platform
