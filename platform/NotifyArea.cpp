#include "NotifyArea.h"

#include "Application.h"
#include "Dialogs.h"
#include "IconEngine.h"
#include "Menus.h"
#include "Windows.h"

#include <QApplication>
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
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

// Qt chooses its tray protocol once, when the first tray icon is made: StatusNotifierItem
// when a watcher with a registered host is on the session bus, XEmbed otherwise. The same
// test, made once at the same moment, tells us which one Qt took.
bool statusNotifierHostPresent()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.interface()->isServiceRegistered(watcher).value())
        return false;
    QDBusInterface iface(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return iface.property("IsStatusNotifierHostRegistered").toBool();
}

// Whether a client owns the XEmbed tray selection of the screen Qt draws on: the moment a
// tray manager is there, Qt's own XEmbed code can dock the icon.
bool xembedTrayPresent()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t* c = x11->connection();
    static xcb_atom_t selection = XCB_NONE;
    if (selection == XCB_NONE) {
        // Qt draws on the display's default screen.
        char* host = nullptr;
        int display = 0;
        int screen = 0;
        if (xcb_parse_display(nullptr, &host, &display, &screen))
            std::free(host);
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()),
            nullptr);
        if (!atom)
            return false;
        selection = atom->atom;
        std::free(atom);
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool present = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return present;
}

// The hosts this platform can have. A platform without a screen of its own (offscreen,
// minimal) has none to wait for.
std::optional<TrayHosts> platformTrayHosts()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return std::nullopt;
    TrayHosts hosts;
    hosts.statusNotifier = statusNotifierHostPresent;
    if (platform == QLatin1String("xcb"))
        hosts.xembed = xembedTrayPresent;
    return hosts;
}

std::string tipText(const NOTIFYICONDATA& data)
{
    return std::string(data.szTip, strnlen(data.szTip, sizeof data.szTip));
}

QIcon blankIcon()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return wholeMultipleIcon({image});
}

class QtNotifyArea final : public INotifyArea {
public:
    // The hosts of the platform, found at the first entry.
    QtNotifyArea() = default;
    QtNotifyArea(std::optional<TrayHosts> hosts, TrayWaitTimes times)
        : m_hosts(std::move(hosts)), m_hostsKnown(true), m_times(times)
    {
    }

    BOOL notifyIcon(DWORD message, const NOTIFYICONDATA& data) override
    {
        if (data.cbSize != sizeof(NOTIFYICONDATA))
            return FALSE_;
        const Key key{data.hWnd, data.uID};
        switch (message) {
        case NIM_ADD:
            return add(key, data);
        case NIM_MODIFY: {
            auto it = m_entries.find(key);
            if (it == m_entries.end())
                return FALSE_;
            apply(*it->second, data);
            return TRUE_;
        }
        case NIM_DELETE:
            return m_entries.erase(key) ? TRUE_ : FALSE_;
        default:
            return FALSE_;
        }
    }

    void setEntryMenu(HWND window, UINT id, TPopupMenu* menu) override
    {
        const Key key{static_cast<DWORD>(window), id};
        if (menu)
            m_menus[key] = menu->menu();
        else
            m_menus.erase(key);
        if (auto it = m_entries.find(key); it != m_entries.end())
            exportMenu(key, *it->second);
    }

private:
    using Key = std::pair<DWORD, UINT>;

    // What the program gave for an entry; handed to Qt once a host is there.
    struct Entry {
        std::unique_ptr<QSystemTrayIcon> tray;
        std::unique_ptr<QMenu> exported;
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
        if (m_entries.count(key) || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            return FALSE_;
        auto entry = std::make_unique<Entry>();
        apply(*entry, data);
        Entry& added = *entry;
        m_entries[key] = std::move(entry);
        if (hostFound())
            show(key, added);
        else
            waitForHost();
        return TRUE_;
    }

    // Qt picks StatusNotifierItem or XEmbed once, when the first tray icon is made, and keeps
    // it: a tray icon made while there is no host stays without one when a StatusNotifierItem
    // host comes. So none is made until a host of either kind is there.
    bool hostFound()
    {
        if (m_hostFound)
            return true;
        if (!m_hostsKnown) {
            m_hosts = platformTrayHosts();
            m_hostsKnown = true;
        }
        bool statusNotifier = false;
        if (!m_hosts) {
            statusNotifier = statusNotifierHostPresent();
        } else {
            statusNotifier = m_hosts->statusNotifier && m_hosts->statusNotifier();
            if (!statusNotifier && !(m_hosts->xembed && m_hosts->xembed()))
                return false;
        }
        // The same test Qt makes when the first tray icon is made next.
        m_statusNotifier = statusNotifier;
        m_hostFound = true;
        return true;
    }

    void waitForHost()
    {
        if (!m_poll) {
            m_poll = std::make_unique<QTimer>();
            m_poll->setInterval(m_times.poll);
            QObject::connect(m_poll.get(), &QTimer::timeout, [this] { lookForHost(); });
        }
        if (!m_poll->isActive())
            m_poll->start();
        if (!m_notice) {
            m_notice = std::make_unique<QTimer>();
            m_notice->setSingleShot(true);
            m_notice->setInterval(m_times.notice);
            QObject::connect(m_notice.get(), &QTimer::timeout, [this] { noticeNoHost(); });
            m_notice->start();
        }
    }

    void lookForHost()
    {
        if (m_entries.empty()) {
            m_poll->stop();
            return;
        }
        if (!hostFound())
            return;
        m_poll->stop();
        for (auto& [key, entry] : m_entries)
            if (!entry->tray)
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

    void show(const Key& key, Entry& entry)
    {
        // A child of the application, so that tests can find it.
        entry.tray = std::make_unique<QSystemTrayIcon>(qApp);
        const QIcon icon = entry.iconSet ? iconForHandle(entry.icon) : QIcon();
        entry.tray->setIcon(icon.isNull() ? blankIcon() : icon);
        if (entry.tipSet)
            entry.tray->setToolTip(QString::fromLocal8Bit(entry.tip.c_str()));
        QObject::connect(entry.tray.get(), &QSystemTrayIcon::activated, entry.tray.get(),
                         [this, key](QSystemTrayIcon::ActivationReason reason) {
                             activated(key, reason);
                         });
        exportMenu(key, entry);
        // Qt puts the icon in again when a host of the same kind goes and comes back.
        entry.tray->show();
    }

    // Hands Qt only what really changed: tray hosts reload the icon on every change.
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
        }
        if (data.uFlags & NIF_TIP) {
            std::string tip = tipText(data);
            if (!entry.tipSet || tip != entry.tip) {
                entry.tip = std::move(tip);
                entry.tipSet = true;
                if (entry.tray)
                    entry.tray->setToolTip(QString::fromLocal8Bit(entry.tip.c_str()));
            }
        }
    }

    // StatusNotifierItem hosts may draw the menu themselves from the exported copy and never
    // pass the right-click on. On XEmbed the program opens its own menu at the cursor; a menu
    // handed to Qt there would pop up a second time on every right-click.
    void exportMenu(const Key& key, Entry& entry)
    {
        if (!m_statusNotifier || !entry.tray)
            return;
        auto it = m_menus.find(key);
        QMenu* source = it == m_menus.end() ? nullptr : it->second.data();
        entry.tray->setContextMenu(nullptr);
        entry.exported.reset();
        if (!source)
            return;
        // A copy that shares the program's actions: Qt turns the exported menu into a D-Bus
        // menu, and the program's own menu must stay an ordinary popup for the cursor.
        entry.exported = std::make_unique<QMenu>();
        entry.exported->addActions(source->actions());
        entry.tray->setContextMenu(entry.exported.get());
    }

    void activated(const Key& key, QSystemTrayIcon::ActivationReason reason)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end() || it->second->callbackMessage == 0)
            return;
        UINT mouse = 0;
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            // StatusNotifierItem hosts send no double-click: their primary click is the
            // activation gesture, which is what a double-click means elsewhere.
            mouse = m_statusNotifier ? WM_LBUTTONDBLCLK : WM_LBUTTONUP;
            break;
        case QSystemTrayIcon::DoubleClick:
            mouse = WM_LBUTTONDBLCLK;
            break;
        case QSystemTrayIcon::Context:
            mouse = WM_RBUTTONUP;
            break;
        default:
            return;
        }
        // Posted, as the shell does: a menu opened by the handler must not run inside Qt's
        // mouse or D-Bus handling.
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
    bool m_hostFound = false;
    bool m_statusNotifier = false;
};

} // namespace

std::unique_ptr<INotifyArea> MakeQtNotifyArea() { return std::make_unique<QtNotifyArea>(); }

std::unique_ptr<INotifyArea> MakeQtNotifyArea(std::optional<TrayHosts> hosts, TrayWaitTimes times)
{
    return std::make_unique<QtNotifyArea>(std::move(hosts), times);
}

std::string NoNotificationAreaText()
{
    return "No notification area was found. The icon will appear as soon as there is one: a "
           "panel with a system tray provides one, or StatusNotifierItem support such as "
           "GNOME's AppIndicator extension.";
}

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA* data)
{
    if (!data)
        return FALSE_;
    return Backend<INotifyArea>::get().notifyIcon(message, *data);
}

void SetNotifyIconMenu(HWND window, UINT id, TPopupMenu* menu)
{
    Backend<INotifyArea>::get().setEntryMenu(window, id, menu);
}

} // namespace platform
