#pragma once
// A tray entry as a StatusNotifierItem (org.kde.StatusNotifierItem) of our own on the
// session bus, with its menu exported as com.canonical.dbusmenu. Qt's own item cannot be
// followed to another host kind and adds a large image of its own that panels scale down.

#include "DbusMenu.h"
#include "SniIconTheme.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QDBusServiceWatcher;
class QMenu;

namespace platform {

// (iiay): one image, ARGB32 (not premultiplied) in network byte order.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};

// (sa(iiay)ss): icon name, images, title, text.
struct SniToolTip {
    QString iconName;
    QList<SniPixmap> images;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& tip);

// One image in the item's wire format.
SniPixmap sniPixmap(const QImage& image);

// The images a host chooses from: each common tray size, drawn as whole-multiple copies of
// the given images (IconEngine), smallest first.
QList<SniPixmap> sniPixmaps(const std::vector<QImage>& images);

// What the host asked for.
enum class SniClick { Activate, SecondaryActivate, ContextMenu };

class SniItem final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    // What the class declares below, written out because QtDBus does not send the signals
    // (SniItem.cpp says why): it lists in Introspect only those it relays.
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"org.kde.StatusNotifierItem\">\n"
                "    <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
                "    <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
                "    <property name=\"IconThemePath\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "    <property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "    <property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "    <property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>\n"
                "    <property name=\"IconAccessibleDesc\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"AttentionAccessibleDesc\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Menu\" type=\"o\" access=\"read\"/>\n"
                "    <signal name=\"NewTitle\"/>\n"
                "    <signal name=\"NewIcon\"/>\n"
                "    <signal name=\"NewAttentionIcon\"/>\n"
                "    <signal name=\"NewOverlayIcon\"/>\n"
                "    <signal name=\"NewToolTip\"/>\n"
                "    <signal name=\"NewStatus\">\n"
                "      <arg name=\"status\" type=\"s\" direction=\"out\"/>\n"
                "    </signal>\n"
                "    <signal name=\"NewIconThemePath\">\n"
                "      <arg name=\"path\" type=\"s\" direction=\"out\"/>\n"
                "    </signal>\n"
                "    <method name=\"Activate\">\n"
                "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"SecondaryActivate\">\n"
                "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"ContextMenu\">\n"
                "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"Scroll\">\n"
                "      <arg name=\"delta\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"orientation\" type=\"s\" direction=\"in\"/>\n"
                "    </method>\n"
                "  </interface>\n")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<platform::SniPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(QList<platform::SniPixmap> OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(QList<platform::SniPixmap> AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(platform::SniToolTip ToolTip READ toolTip)
    // What screen readers say of the icon; GNOME's AppIndicator extension reads them after
    // every NewIcon and logs an error for an item without them.
    Q_PROPERTY(QString IconAccessibleDesc READ accessibleDescription)
    Q_PROPERTY(QString AttentionAccessibleDesc READ accessibleDescription)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    // Puts the item on bus at /StatusNotifierItem, its menu at /MenuBar: one item per
    // connection. registerWithWatcher() announces it.
    explicit SniItem(QDBusConnection bus, std::function<void(SniClick)> clicked,
                     QObject* parent = nullptr);
    ~SniItem() override;

    // Tells the watcher about the item; done again by itself whenever a watcher starts.
    void registerWithWatcher();

    // Writes the pictures the item may show as a small icon theme (hicolor, one folder per
    // common size) in a private folder that goes with the item. Once. The writing goes on
    // beside the event loop: until it is done, IconThemePath and IconName are empty and hosts
    // draw the pixmaps; then NewIconThemePath and NewIcon announce the whole theme (hosts keep
    // a theme they have read, so none sees it half written).
    void setIconTheme(std::vector<SniPicture> pictures);
    // The picture; emits NewIcon when it differs from the one shown. images empty: none.
    // IconName names it when the icon theme holds it; hosts that load no names, or a name
    // the theme lacks, draw the images. A theme folder deleted under us is written again
    // first (IconThemePath may change with it, announced before the icon).
    void setIcon(const QString& name, const std::vector<QImage>& images);
    // Emits NewToolTip when the text differs.
    void setToolTip(const QString& text);
    // The menu to export; nullptr: none.
    void setMenu(QMenu* menu);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const;
    QString title() const;
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    bool itemIsMenu() const { return false; }
    QString iconThemePath() const { return m_themePath; }
    QString iconName() const { return m_iconName; }
    QList<SniPixmap> iconPixmap() const { return m_pixmaps; }
    QString emptyName() const { return {}; }
    QList<SniPixmap> noPixmaps() const { return {}; }
    SniToolTip toolTip() const;
    // The tooltip's text: the load, as the icon shows it.
    QString accessibleDescription() const { return m_toolTip; }
    QDBusObjectPath menu() const;

    const DbusMenu* exportedMenu() const { return m_menu.get(); }

public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

    // Each is also sent on the bus, from the item's path and interface.
signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void NewIconThemePath(const QString& path);

private:
    void sendSignals();
    void themeWritten(bool written);
    // The name of a picture in the icon theme; empty while the theme lacks it.
    QString themedName(const QString& name) const;
    void setThemePath(const QString& path);

    QDBusConnection m_bus;
    std::function<void(SniClick)> m_clicked;
    bool m_published = false;
    QString m_iconKey;
    bool m_iconSet = false;
    QString m_iconName;
    QString m_themePath;
    QList<SniPixmap> m_pixmaps;
    QString m_toolTip;
    std::unique_ptr<DbusMenu> m_menu;
    // Touched by m_themeWriter only until it posts themeWritten; read here from then on.
    std::unique_ptr<SniIconTheme> m_theme;
    bool m_themeReady = false;
    std::thread m_themeWriter;
    std::unique_ptr<QDBusServiceWatcher> m_watcherName;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::SniPixmap)
Q_DECLARE_METATYPE(platform::SniToolTip)
