/*
 * Puts a tray item on the bus: the object is exported once at construction, its properties are
 * served from cached members, and a change signal tells hosts to read them again. Setters
 * therefore fill the cache before they emit, and do nothing when the value is unchanged. Pictures
 * go out as raw pixels and, when the icon theme holds them, also by name. Clicks come back as bus
 * calls and are passed to the owner's callback. If the export fails, the item stays silent: it
 * registers with no watcher and publishes no menu.
 */
#include "SniItem.h"

#include "DbusProperties.h"
#include "platform/forms/IconEngine.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QtEndian>

namespace platform {

namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");

// The static's initialiser runs once, however many items are made. It has to come before the
// object is exported, because Qt can only marshal property types it has been told about.
void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<QList<SniPixmap>>();
        qDBusRegisterMetaType<SniToolTip>();
        return true;
    }();
    (void)registered;
}

} // namespace

// The order of the fields is the wire format, (iiay), and the reader below must take them in the
// same order.
QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& pixmap)
{
    arg.beginStructure();
    arg << pixmap.width << pixmap.height << pixmap.bytes;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& pixmap)
{
    arg.beginStructure();
    arg >> pixmap.width >> pixmap.height >> pixmap.bytes;
    arg.endStructure();
    return arg;
}

// On the wire this is (sa(iiay)ss); the nested array relies on the pixmap operators above.
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& tip)
{
    arg.beginStructure();
    arg << tip.iconName << tip.images << tip.title << tip.text;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& tip)
{
    arg.beginStructure();
    arg >> tip.iconName >> tip.images >> tip.title >> tip.text;
    arg.endStructure();
    return arg;
}

// Hosts expect each pixel as the bytes A, R, G, B, whatever this machine's byte order: 0x80FF0000
// is sent as 80 FF 00 00. A 22x22 image takes 22 * 22 * 4 = 1936 bytes.
SniPixmap sniPixmap(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    SniPixmap pixmap;
    pixmap.width = argb.width();
    pixmap.height = argb.height();
    pixmap.bytes.resize(static_cast<qsizetype>(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<uchar*>(pixmap.bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
        // Fetched per row, since the image's rows may in general be padded while the output has no
        // gaps.
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, out += 4)
            qToBigEndian<quint32>(line[x], out);
    }
    return pixmap;
}

QList<SniPixmap> sniPixmaps(const std::vector<QImage>& images)
{
    QList<SniPixmap> pixmaps;
    for (const QSize& size : wholeMultipleSizes(images))
        pixmaps.append(sniPixmap(wholeMultipleImage(images, size)));
    return pixmaps;
}

SniItem::SniItem(QDBusConnection bus, std::function<void(SniClick)> clicked, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_clicked(std::move(clicked))
{
    registerTypes();
    new DbusProperties(this, m_bus);
    m_published = m_bus.isConnected() &&
                  m_bus.registerObject(
                      kItemPath, this,
                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                          QDBusConnection::ExportAllProperties | QDBusConnection::ExportAdaptors);
    if (!m_published)
        return;
    // A watcher that starts (again) knows no item until it is told; its name changing hands
    // is seen however quickly it restarts.
    m_watcherName =
        std::make_unique<QDBusServiceWatcher>(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                              m_bus, QDBusServiceWatcher::WatchForRegistration);
    // Fires only for a watcher that appears from now on; one already running has to be told by a
    // direct call to registerWithWatcher().
    connect(m_watcherName.get(), &QDBusServiceWatcher::serviceRegistered, this,
            [this] { registerWithWatcher(); });
}

SniItem::~SniItem()
{
    // The menu goes first, while the item it belongs to is still on the bus.
    m_menu.reset();
    if (m_published)
        m_bus.unregisterObject(kItemPath);
}

void SniItem::registerWithWatcher()
{
    if (!m_published)
        return;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusMessage call =
        QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher,
                                       QStringLiteral("RegisterStatusNotifierItem"));
    // The unique name: the watcher then finds the item at /StatusNotifierItem and sees it
    // go with the connection.
    call << m_bus.baseService();
    // The reply is dropped, so this never blocks. With no watcher running the call has no effect,
    // and the handler set in the constructor repeats it when one appears.
    m_bus.asyncCall(call);
}

void SniItem::setIcon(const QString& name, const std::vector<QImage>& images)
{
    // The name alone decides: new images under the same name are ignored. The flag lets a first
    // call with an empty name through, which would otherwise equal the initial key.
    if (m_iconSet && name == m_iconKey)
        return;
    m_iconSet = true;
    m_iconKey = name;
    m_pixmaps = sniPixmaps(images);
    if (m_theme) {
        // A host reads the new IconThemePath with the icon that NewIcon announces.
        m_theme->restore(name);
        m_themePath = m_theme->path();
    }
    // Looked up after restore(), which can lose the names when the theme cannot be written again.
    // An empty name leaves the host with the pixmaps.
    m_iconName = m_theme && m_theme->holds(name) ? sniIconName(name) : QString();
    emit NewIcon();
}

// Call this before setIcon(): nothing is announced here, and an icon already set keeps its old
// name until a different one is set.
void SniItem::setIconTheme(const std::vector<SniPicture>& pictures)
{
    if (!m_theme)
        m_theme = std::make_unique<SniIconTheme>();
    // The result can be ignored: after a failure the theme holds no names, so setIcon() falls back
    // to pixmaps alone.
    m_theme->write(pictures);
    m_themePath = m_theme->path();
}

void SniItem::setToolTip(const QString& text)
{
    if (text == m_toolTip)
        return;
    m_toolTip = text;
    emit NewToolTip();
}

void SniItem::setMenu(QMenu* menu)
{
    // The old menu must leave first, as the new one is published at the same path.
    m_menu.reset();
    if (menu && m_published) {
        m_menu = std::make_unique<DbusMenu>(menu);
        if (!m_menu->publish(m_bus, kMenuPath))
            m_menu.reset();
    }
}

QString SniItem::id() const { return QCoreApplication::applicationName(); }

QString SniItem::title() const { return QGuiApplication::applicationDisplayName(); }

SniToolTip SniItem::toolTip() const
{
    // The text as the tooltip's title: hosts show the title and drop an empty text.
    SniToolTip tip;
    tip.title = m_toolTip;
    return tip;
}

QDBusObjectPath SniItem::menu() const
{
    // With no menu set, or one that could not be published, hosts get this placeholder, because an
    // object path may not be empty on the bus.
    return QDBusObjectPath(m_menu ? kMenuPath : QStringLiteral("/NO_DBUSMENU"));
}

// The host's screen position is ignored. The callback runs directly inside the bus call and must
// not be empty, since calling an empty std::function throws.
void SniItem::Activate(int, int) { m_clicked(SniClick::Activate); }

void SniItem::SecondaryActivate(int, int) { m_clicked(SniClick::SecondaryActivate); }

void SniItem::ContextMenu(int, int) { m_clicked(SniClick::ContextMenu); }

// Present so that a host's scroll call finds a method; it has no effect.
void SniItem::Scroll(int, const QString&) {}

} // namespace platform
