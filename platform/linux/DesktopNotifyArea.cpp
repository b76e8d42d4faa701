#include "DesktopNotifyArea.h"

#include "SniHostWatch.h"
#include "SniItem.h"
#include "Xcb.h"
#include "platform/api/Dialogs.h"
#include "platform/api/Resources.h"
#include "platform/api/Windows.h"
#include "platform/forms/Application.h"
#include "platform/forms/IconEngine.h"
#include "platform/forms/Menus.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QDBusConnection>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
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

// Whether a client owns the XEmbed tray selection of the screen Qt draws on: the moment a
// tray manager is there, Qt's own XEmbed code can dock the icon.
bool xembedTrayPresent()
{
    xcb_connection_t* c = xcb::qtConnection();
    if (!c)
        return false;
    const xcb_atom_t selection = traySelection(c);
    return selection != XCB_NONE && trayOwner(c, selection) != XCB_NONE;
}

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

// The hosts this platform can have. A platform without a screen of its own (offscreen,
// minimal) has none to wait for.
std::optional<TrayHosts> platformTrayHosts()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return std::nullopt;
    TrayHosts hosts;
    hosts.statusNotifier = [] { return statusNotifierHostPresent(QDBusConnection::sessionBus()); };
    hosts.watchStatusNotifier = [](std::function<void()> changed) {
        return watchStatusNotifierHost(QDBusConnection::sessionBus(), std::move(changed));
    };
    if (platform == QLatin1String("xcb")) {
        hosts.xembed = xembedTrayPresent;
        hosts.watchXembed = watchXembedTray;
    }
    return hosts;
}

std::string tipText(const NOTIFYICONDATA& data)
{
    return std::string(data.szTip, strnlen(data.szTip, sizeof data.szTip));
}

QImage blankImage()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QIcon blankIcon() { return wholeMultipleIcon({blankImage()}); }

class DesktopNotifyArea final : public INotifyArea {
public:
    // The hosts of the platform, found at the first entry.
    DesktopNotifyArea() = default;
    DesktopNotifyArea(std::optional<TrayHosts> hosts, TrayWaitTimes times)
        : m_hosts(std::move(hosts)), m_hostsKnown(true), m_times(times)
    {
        recordProbes();
    }

    BOOL notifyIcon(DWORD message, const NOTIFYICONDATA& data) override
    {
        if (data.cbSize != sizeof(NOTIFYICONDATA))
            return FALSE_;
        const Key key {data.hWnd, data.uID};
        switch (message) {
        case NIM_ADD: return add(key, data);
        case NIM_MODIFY: {
            auto it = m_entries.find(key);
            if (it == m_entries.end())
                return FALSE_;
            apply(*it->second, data);
            return TRUE_;
        }
        case NIM_DELETE:
            if (!m_entries.erase(key))
                return FALSE_;
            if (m_entries.empty())
                m_trayWatch.reset();
            return TRUE_;
        default: return FALSE_;
        }
    }

    void setEntryMenu(HWND window, UINT id, TPopupMenu* menu) override
    {
        const Key key {static_cast<DWORD>(window), id};
        if (menu)
            m_menus[key] = menu->menu();
        else
            m_menus.erase(key);
        if (auto it = m_entries.find(key); it != m_entries.end() && it->second->sni)
            it->second->sni->setMenu(menu ? menu->menu() : nullptr);
    }

private:
    using Key = std::pair<DWORD, UINT>;

    // What the program gave for an entry, and its face on the current host.
    struct Entry {
        std::unique_ptr<QSystemTrayIcon> tray;
        std::unique_ptr<SniItem> sni;
        UINT callbackMessage = 0;
        HICON icon = 0;
        bool iconSet = false;
        std::string tip;
        bool tipSet = false;

        ~Entry()
        {
            if (tray)
                tray->hide();
        }
    };

    BOOL add(const Key& key, const NOTIFYICONDATA& data)
    {
        // Without a widget application (a console test run) there is no notification area.
        if (m_entries.contains(key) || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            return FALSE_;
        auto entry = std::make_unique<Entry>();
        apply(*entry, data);
        Entry& added = *entry;
        m_entries[key] = std::move(entry);
        if (!m_hostsKnown) {
            m_hosts = platformTrayHosts();
            m_hostsKnown = true;
            recordProbes();
        }
        if (!m_hosts) {
            // Nothing to choose from: Qt's tray icon, whatever it makes of it.
            m_kind = TrayKind::XEmbed;
            show(key, added);
            return TRUE_;
        }
        follow();
        showAll();
        watch();
        settle();
        return TRUE_;
    }

    // Looks for the hosts as long as there are entries: for a first host, and for one of
    // the other kind while the current host is gone or unwatched. (The item registers with
    // a restarted StatusNotifierWatcher by itself.)
    void watch()
    {
        if (!m_poll) {
            m_poll = std::make_unique<QTimer>();
            m_poll->setInterval(m_times.poll);
            QObject::connect(m_poll.get(), &QTimer::timeout, [this] { lookForHost(); });
        }
        if (!m_poll->isActive())
            m_poll->start();
        if (!m_notice && m_kind == TrayKind::None) {
            m_notice = std::make_unique<QTimer>();
            m_notice->setSingleShot(true);
            m_notice->setInterval(m_times.notice);
            QObject::connect(m_notice.get(), &QTimer::timeout, [this] { noticeNoHost(); });
            m_notice->start();
        }
    }

    // Keeps what each probe found last. chooseTray asks the current kind's probe first, so
    // after it that answer says whether the current host is there.
    void recordProbes()
    {
        if (!m_hosts)
            return;
        const auto record = [](std::function<bool()>& probe, bool& there) {
            if (probe)
                probe = [&there, probe = std::move(probe)] { return there = probe(); };
        };
        record(m_hosts->statusNotifier, m_statusNotifierThere);
        record(m_hosts->xembed, m_xembedThere);
    }

    // Takes the kind chooseTray gives; true when it changed.
    bool follow()
    {
        const TrayKind next = chooseTray(m_kind, *m_hosts);
        if (next == m_kind)
            return false;
        m_kind = next;
        m_hostFound = true;
        return true;
    }

    void lookForHost()
    {
        if (m_entries.empty()) {
            m_poll->stop();
            m_trayWatch.reset();
            return;
        }
        if (m_trayChanged) {
            m_trayWatch.reset();
            m_trayChanged = false;
        }
        if (follow())
            showAll();
        settle();
    }

    // No looking while the entries are on a host that tells when it goes: asking four times
    // a second woke the program eight times per tick on an XEmbed tray (a round trip to the
    // X server each), and about twenty-two on a StatusNotifierItem host (two D-Bus calls).
    void settle()
    {
        if (m_trayWatch && m_watchedKind != m_kind)
            m_trayWatch.reset();
        const TrayHosts::Watch* watchHost = nullptr;
        bool there = false;
        if (m_kind == TrayKind::XEmbed) {
            watchHost = &m_hosts->watchXembed;
            there = m_xembedThere;
        } else if (m_kind == TrayKind::StatusNotifier) {
            watchHost = &m_hosts->watchStatusNotifier;
            there = m_statusNotifierThere;
        }
        // A host that the last look did not find is not asked for again here.
        if (!m_trayWatch && there && watchHost && *watchHost) {
            m_trayWatch = (*watchHost)([this] { trayChanged(); });
            m_watchedKind = m_kind;
        }
        if (m_trayWatch)
            m_poll->stop();
        else if (!m_poll->isActive())
            m_poll->start();
    }

    // Called from inside Qt's event or D-Bus handling: the watch is dropped and the hosts
    // looked at from the event loop.
    void trayChanged()
    {
        m_trayChanged = true;
        m_poll->start();
        QTimer::singleShot(0, m_poll.get(), [this] { lookForHost(); });
    }

    void showAll()
    {
        for (auto& [key, entry] : m_entries)
            show(key, *entry);
    }

    void noticeNoHost()
    {
        if (m_hostFound || m_entries.empty())
            return;
        const std::string text = NoNotificationAreaText();
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
        const std::string title = Application ? Application->Title() : std::string("Quorvane");
        // The box waits only for itself: the search goes on, and the icon comes when a host
        // does, with the box still open.
        MessageBoxA(0, text.c_str(), title.c_str(), MB_ICONINFORMATION);
    }

    // Shows the entry on the host of the current kind, and nowhere else; what is there
    // already stays.
    void show(const Key& key, Entry& entry)
    {
        if (m_kind == TrayKind::StatusNotifier) {
            entry.tray.reset();
            if (!entry.sni)
                makeItem(key, entry);
        } else if (m_kind == TrayKind::XEmbed) {
            entry.sni.reset();
            if (!entry.tray)
                makeTray(key, entry);
        }
    }

    void makeItem(const Key& key, Entry& entry)
    {
        // A child of the application, so that tests can find it.
        entry.sni = std::make_unique<SniItem>(
            QDBusConnection::sessionBus(), [this, key](SniClick click) { clicked(key, click); },
            qApp);
        entry.sni->setIconTheme(itemPictures());
        setItemIcon(entry);
        entry.sni->setToolTip(QString::fromLocal8Bit(entry.tip.c_str()));
        if (auto it = m_menus.find(key); it != m_menus.end())
            entry.sni->setMenu(it->second.data());
        entry.sni->registerWithWatcher();
    }

    // Qt's tray icon, made only while no StatusNotifierItem host is registered: Qt then
    // settles on XEmbed for the rest of the process. It docks again by itself when an
    // XEmbed tray goes and comes back. The program opens its own menu at the cursor.
    void makeTray(const Key& key, Entry& entry)
    {
        // A child of the application, so that tests can find it.
        entry.tray = std::make_unique<QSystemTrayIcon>(qApp);
        const QIcon icon = entry.iconSet ? iconForHandle(entry.icon) : QIcon();
        entry.tray->setIcon(icon.isNull() ? blankIcon() : icon);
        if (entry.tipSet)
            entry.tray->setToolTip(QString::fromLocal8Bit(entry.tip.c_str()));
        QObject::connect(
            entry.tray.get(), &QSystemTrayIcon::activated, entry.tray.get(),
            [this, key](QSystemTrayIcon::ActivationReason reason) { activated(key, reason); });
        entry.tray->show();
    }

    // Every picture the program holds: any of them may be the entry's next.
    static std::vector<SniPicture> itemPictures()
    {
        std::vector<SniPicture> pictures;
        for (const HICON icon : iconHandles())
            pictures.push_back(
                {QString::fromStdString(iconName(icon)), iconResource(icon)->images});
        return pictures;
    }

    static void setItemIcon(Entry& entry)
    {
        const IconResource* resource = entry.iconSet ? iconResource(entry.icon) : nullptr;
        if (resource)
            entry.sni->setIcon(QString::fromStdString(iconName(entry.icon)), resource->images);
        else
            entry.sni->setIcon(QString(), {blankImage()});
    }

    // Hands the host only what really changed: tray hosts reload the icon on every change.
    void apply(Entry& entry, const NOTIFYICONDATA& data)
    {
        if (data.uFlags & NIF_MESSAGE)
            entry.callbackMessage = data.uCallbackMessage;
        if ((data.uFlags & NIF_ICON) && (!entry.iconSet || entry.icon != data.hIcon)) {
            entry.icon = data.hIcon;
            entry.iconSet = true;
            if (entry.tray) {
                const QIcon icon = iconForHandle(data.hIcon);
                entry.tray->setIcon(icon.isNull() ? blankIcon() : icon);
            }
            if (entry.sni)
                setItemIcon(entry);
        }
        if (data.uFlags & NIF_TIP) {
            std::string tip = tipText(data);
            if (!entry.tipSet || tip != entry.tip) {
                entry.tip = std::move(tip);
                entry.tipSet = true;
                if (entry.tray)
                    entry.tray->setToolTip(QString::fromLocal8Bit(entry.tip.c_str()));
                if (entry.sni)
                    entry.sni->setToolTip(QString::fromLocal8Bit(entry.tip.c_str()));
            }
        }
    }

    void activated(const Key& key, QSystemTrayIcon::ActivationReason reason)
    {
        switch (reason) {
        case QSystemTrayIcon::Trigger: post(key, WM_LBUTTONUP); break;
        case QSystemTrayIcon::DoubleClick: post(key, WM_LBUTTONDBLCLK); break;
        case QSystemTrayIcon::Context: post(key, WM_RBUTTONUP); break;
        default: break;
        }
    }

    void clicked(const Key& key, SniClick click)
    {
        switch (click) {
        case SniClick::Activate:
            // StatusNotifierItem hosts send no double-click: their primary click is the
            // activation gesture, which is what a double-click means elsewhere.
            post(key, WM_LBUTTONDBLCLK);
            break;
        case SniClick::ContextMenu: post(key, WM_RBUTTONUP); break;
        case SniClick::SecondaryActivate: break;
        }
    }

    // Posted, as the shell does: a menu opened by the handler must not run inside Qt's
    // mouse or D-Bus handling.
    void post(const Key& key, UINT mouse)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end() || it->second->callbackMessage == 0)
            return;
        PostMessageA(static_cast<HWND>(key.first), it->second->callbackMessage, key.second,
                     static_cast<LPARAM>(mouse));
    }

    std::optional<TrayHosts> m_hosts;
    bool m_hostsKnown = false;
    TrayWaitTimes m_times;
    std::map<Key, std::unique_ptr<Entry>> m_entries;
    std::map<Key, QPointer<QMenu>> m_menus;
    std::unique_ptr<QTimer> m_poll;
    std::unique_ptr<QTimer> m_notice;
    std::unique_ptr<TrayWatch> m_trayWatch;
    TrayKind m_watchedKind = TrayKind::None;
    bool m_statusNotifierThere = false;
    bool m_xembedThere = false;
    bool m_trayChanged = false;
    TrayKind m_kind = TrayKind::None;
    bool m_hostFound = false;
};

} // namespace

std::unique_ptr<INotifyArea> MakeDesktopNotifyArea()
{
    return std::make_unique<DesktopNotifyArea>();
}

TrayKind chooseTray(TrayKind current, const TrayHosts& hosts)
{
    const auto there = [](const std::function<bool()>& probe) { return probe && probe(); };
    if (current == TrayKind::StatusNotifier && there(hosts.statusNotifier))
        return current;
    if (current == TrayKind::XEmbed && there(hosts.xembed))
        return current;
    if (current != TrayKind::StatusNotifier && there(hosts.statusNotifier))
        return TrayKind::StatusNotifier;
    if (current != TrayKind::XEmbed && there(hosts.xembed))
        return TrayKind::XEmbed;
    return current;
}

std::unique_ptr<INotifyArea> MakeDesktopNotifyArea(std::optional<TrayHosts> hosts,
                                                   TrayWaitTimes times)
{
    return std::make_unique<DesktopNotifyArea>(std::move(hosts), times);
}

} // namespace platform
