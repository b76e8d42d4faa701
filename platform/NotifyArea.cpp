#include "NotifyArea.h"

#include "IconEngine.h"
#include "Menus.h"
#include "Windows.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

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
        if (!m_protocolKnown) {
            m_statusNotifier = statusNotifierHostPresent();
            m_protocolKnown = true;
        }
        auto entry = std::make_unique<Entry>();
        entry->tray = std::make_unique<QSystemTrayIcon>();
        entry->tray->setIcon(blankIcon());
        QObject::connect(entry->tray.get(), &QSystemTrayIcon::activated, entry->tray.get(),
                         [this, key](QSystemTrayIcon::ActivationReason reason) {
                             activated(key, reason);
                         });
        apply(*entry, data);
        exportMenu(key, *entry);
        // Shown even without a tray host: Qt puts the icon in when one appears.
        entry->tray->show();
        m_entries[key] = std::move(entry);
        return TRUE_;
    }

    // Hands Qt only what really changed: tray hosts reload the icon on every change.
    void apply(Entry& entry, const NOTIFYICONDATA& data)
    {
        if (data.uFlags & NIF_MESSAGE)
            entry.callbackMessage = data.uCallbackMessage;
        if ((data.uFlags & NIF_ICON) && (!entry.iconSet || entry.icon != data.hIcon)) {
            const QIcon icon = iconForHandle(data.hIcon);
            entry.tray->setIcon(icon.isNull() ? blankIcon() : icon);
            entry.icon = data.hIcon;
            entry.iconSet = true;
        }
        if (data.uFlags & NIF_TIP) {
            std::string tip = tipText(data);
            if (!entry.tipSet || tip != entry.tip) {
                entry.tray->setToolTip(QString::fromLocal8Bit(tip.c_str()));
                entry.tip = std::move(tip);
                entry.tipSet = true;
            }
        }
    }

    // StatusNotifierItem hosts may draw the menu themselves from the exported copy and never
    // pass the right-click on. On XEmbed the program opens its own menu at the cursor; a menu
    // handed to Qt there would pop up a second time on every right-click.
    void exportMenu(const Key& key, Entry& entry)
    {
        if (!m_statusNotifier)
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

    std::map<Key, std::unique_ptr<Entry>> m_entries;
    std::map<Key, QPointer<QMenu>> m_menus;
    bool m_protocolKnown = false;
    bool m_statusNotifier = false;
};

} // namespace

INotifyArea& INotifyArea::fallback()
{
    // Never destroyed: entries left at exit must not outlive the Qt application in a static
    // destructor. The program removes its entry before the application goes.
    static auto* area = new QtNotifyArea;
    return *area;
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
