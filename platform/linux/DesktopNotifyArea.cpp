#include "DesktopNotifyArea.h"

#include "SessionBus.h"
#include "SniHostWatch.h"
#include "TrayFaces.h"
#include "TrayHostMonitor.h"
#include "XembedTrayWatch.h"
#include "platform/api/Dialogs.h"
#include "platform/api/Windows.h"
#include "platform/forms/Application.h"
#include "platform/forms/Menus.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace platform {

namespace {

// How long the first look waits for the StatusNotifierItem host's answer.
constexpr std::chrono::microseconds kStartAnswerWait {3000};

// The area's session bus connection. The first look asks on a new one; the first
// StatusNotifierItem then takes that one over while nothing else has used it: one
// connection less to make before the icon shows.
struct AreaBus {
    std::unique_ptr<SessionBusLink> link;
    bool forItem = false; // the start's link, not used since
};

// The hosts this platform can have, and what takes the start's connection for an item. A
// platform without a screen of its own (offscreen, minimal) has none to wait for.
struct PlatformHosts {
    std::optional<TrayHosts> hosts;
    std::function<std::unique_ptr<SessionBusLink>()> takeLink;
};

PlatformHosts platformTrayHosts()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return {};
    // Made again when lost: a bus that ends and starts again is found again.
    auto area = std::make_shared<AreaBus>();
    auto bus = [area]() -> SessionBusLink& {
        area->forItem = false;
        if (!area->link)
            area->link = std::make_unique<SessionBusLink>();
        return *area->link;
    };
    PlatformHosts result;
    TrayHosts& hosts = result.hosts.emplace();
    // At start a live bus answers in well under a millisecond: taken at once, the icon comes
    // with the main form, not after the other forms and the event loop's start. Later looks
    // never wait.
    hosts.statusNotifier = [area, bus, first = true](TrayHosts::Answer answer) mutable {
        if (first) {
            first = false;
            area->link = std::make_unique<SessionBusLink>();
            if (area->link->connected()) {
                area->forItem = true;
                askStatusNotifierHost(area->link->connection(), std::move(answer),
                                      kStartAnswerWait);
                return;
            }
        }
        SessionBusLink& own = bus();
        own.reconnect();
        askStatusNotifierHost(own.connection(), std::move(answer));
    };
    hosts.watchStatusNotifier = [bus](bool there, std::function<void()> changed) {
        return watchStatusNotifierHost(bus().connection(), there, std::move(changed));
    };
    if (platform == QLatin1String("xcb")) {
        // The first look is the X11 plugin's own, which the icon's window then docks with:
        // one look at start, not two. Later looks read the selection's owner afresh.
        hosts.xembed = [first = true](const TrayHosts::Answer& answer) mutable {
            answer(std::exchange(first, false) ? pluginTrayWindow() != 0 : xembedTrayPresent());
        };
        hosts.watchXembed = [](bool there, std::function<void()> changed) {
            return there ? watchXembedTray(std::move(changed)) : nullptr;
        };
    }
    result.takeLink = [area]() -> std::unique_ptr<SessionBusLink> {
        if (!area->forItem || !area->link || !area->link->connected())
            return nullptr;
        area->forItem = false;
        return std::move(area->link);
    };
    return result;
}

std::string tipText(const NOTIFYICONDATA& data)
{
    return std::string(data.szTip, strnlen(data.szTip, sizeof data.szTip));
}

class DesktopNotifyArea final : public INotifyArea {
public:
    // The hosts of the platform, found at the first entry.
    DesktopNotifyArea() = default;
    DesktopNotifyArea(std::optional<TrayHosts> hosts, TrayWaitTimes times)
        : m_hosts(std::move(hosts)), m_hostsKnown(true), m_times(times)
    {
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
            if (m_entries.empty() && m_monitor)
                m_monitor->stop();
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
        if (auto it = m_entries.find(key); it != m_entries.end() && it->second->face)
            it->second->face->setMenu(menu ? menu->menu() : nullptr);
    }

private:
    using Key = std::pair<DWORD, UINT>;

    // What the program gave for an entry, and its face on the current host.
    struct Entry {
        std::unique_ptr<TrayFace> face;
        TrayKind faceKind = TrayKind::None;
        UINT callbackMessage = 0;
        HICON icon = 0;
        bool iconSet = false;
        std::string tip;
        bool tipSet = false;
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
            PlatformHosts platform = platformTrayHosts();
            m_hosts = std::move(platform.hosts);
            m_takeLink = std::move(platform.takeLink);
            m_hostsKnown = true;
        }
        if (!m_hosts) {
            // Nothing to choose from: the XEmbed icon, docked if a tray is there.
            m_kind = TrayKind::XEmbed;
            show(key, added);
            return TRUE_;
        }
        if (!m_monitor)
            m_monitor =
                std::make_unique<TrayHostMonitor>(*m_hosts, m_times.poll, m_times.unheardArrival,
                                                  [this](TrayHostsFound found) { follow(found); });
        if (!m_notice && m_kind == TrayKind::None) {
            m_notice = std::make_unique<QTimer>();
            m_notice->setSingleShot(true);
            m_notice->setInterval(m_times.notice);
            QObject::connect(m_notice.get(), &QTimer::timeout, [this] { noticeNoHost(); });
            m_notice->start();
        }
        showAll();
        m_monitor->look();
        return TRUE_;
    }

    // Takes the kind chooseTray gives for what the monitor found, and shows the entries there.
    void follow(TrayHostsFound found)
    {
        if (m_entries.empty())
            return;
        const TrayKind next = chooseTray(m_kind, found);
        if (next != m_kind) {
            m_kind = next;
            m_hostFound = true;
            showAll();
        }
        m_monitor->settle(m_kind, found);
    }

    // The item's bus connection is gone: shown nowhere until the hosts have been looked at.
    void itemLost()
    {
        bool lost = false;
        for (auto& [key, entry] : m_entries)
            if (entry->faceKind == TrayKind::StatusNotifier) {
                entry->face.reset();
                entry->faceKind = TrayKind::None;
                lost = true;
            }
        if (!lost)
            return;
        if (m_kind == TrayKind::StatusNotifier)
            m_kind = TrayKind::None;
        if (m_monitor)
            m_monitor->look();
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
        if (m_kind == TrayKind::None || entry.faceKind == m_kind)
            return;
        entry.face.reset();
        const TrayClicked clicked = [this, key](UINT mouse) { post(key, mouse); };
        entry.face = m_kind == TrayKind::StatusNotifier
                         ? makeStatusNotifierFace(
                               clicked, [this] { itemLost(); }, m_takeLink ? m_takeLink() : nullptr)
                         : makeXembedFace(clicked);
        entry.faceKind = m_kind;
        entry.face->setPicture(entry.iconSet ? entry.icon : 0);
        if (entry.tipSet)
            entry.face->setText(entry.tip);
        if (auto it = m_menus.find(key); it != m_menus.end())
            entry.face->setMenu(it->second.data());
        entry.face->show();
    }

    // Hands the host only what really changed: tray hosts reload the icon on every change.
    static void apply(Entry& entry, const NOTIFYICONDATA& data)
    {
        if (data.uFlags & NIF_MESSAGE)
            entry.callbackMessage = data.uCallbackMessage;
        if ((data.uFlags & NIF_ICON) && (!entry.iconSet || entry.icon != data.hIcon)) {
            entry.icon = data.hIcon;
            entry.iconSet = true;
            if (entry.face)
                entry.face->setPicture(entry.icon);
        }
        if (data.uFlags & NIF_TIP) {
            std::string tip = tipText(data);
            if (!entry.tipSet || tip != entry.tip) {
                entry.tip = std::move(tip);
                entry.tipSet = true;
                if (entry.face)
                    entry.face->setText(entry.tip);
            }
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
    std::function<std::unique_ptr<SessionBusLink>()> m_takeLink;
    bool m_hostsKnown = false;
    TrayWaitTimes m_times;
    // Before the entries, which the monitor's answers reach.
    std::unique_ptr<TrayHostMonitor> m_monitor;
    std::map<Key, std::unique_ptr<Entry>> m_entries;
    std::map<Key, QPointer<QMenu>> m_menus;
    std::unique_ptr<QTimer> m_notice;
    TrayKind m_kind = TrayKind::None;
    bool m_hostFound = false;
};

} // namespace

std::unique_ptr<INotifyArea> MakeDesktopNotifyArea()
{
    return std::make_unique<DesktopNotifyArea>();
}

std::unique_ptr<INotifyArea> MakeDesktopNotifyArea(std::optional<TrayHosts> hosts,
                                                   TrayWaitTimes times)
{
    return std::make_unique<DesktopNotifyArea>(std::move(hosts), times);
}

} // namespace platform
