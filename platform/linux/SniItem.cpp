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

#include <dbus/dbus.h>
#include <sys/resource.h>

#include <system_error>

namespace platform {

namespace {

constexpr char kItemObject[] = "/StatusNotifierItem";
const QString kItemPath = QString::fromLatin1(kItemObject);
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

// Sends a signal of the item on bus, with one string argument unless it is null.
void sendSignal(const QDBusConnection& bus, const char* member, const QString* argument = nullptr)
{
    // Owned by bus's connection, which lives as long as a QDBusConnection refers to it.
    auto* connection = static_cast<DBusConnection*>(bus.internalPointer());
    if (!connection)
        return;
    DBusMessage* message =
        dbus_message_new_signal(kItemObject, "org.kde.StatusNotifierItem", member);
    if (!message)
        return;
    const QByteArray text = argument ? argument->toUtf8() : QByteArray();
    const char* utf8 = text.constData();
    if (!argument || dbus_message_append_args(message, DBUS_TYPE_STRING, &utf8, DBUS_TYPE_INVALID))
        dbus_connection_send(connection, message, nullptr);
    dbus_message_unref(message);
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
    m_published =
        m_bus.isConnected() && m_bus.registerObject(kItemPath, this,
                                                    QDBusConnection::ExportAllSlots |
                                                        QDBusConnection::ExportAllProperties |
                                                        QDBusConnection::ExportAdaptors);
    if (!m_published)
        return;
    sendSignals();
    // A watcher that starts (again) knows no item until it is told; its name changing hands
    // is seen however quickly it restarts.
    m_watcherName =
        std::make_unique<QDBusServiceWatcher>(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                              m_bus, QDBusServiceWatcher::WatchForRegistration);
    connect(m_watcherName.get(), &QDBusServiceWatcher::serviceRegistered, this,
            [this] { registerWithWatcher(); });
}

// WORKAROUND: QtDBus hands every message it sends to its connection's thread, which wakes
// for each: with the icon and the tooltip changing at every tick the hidden program woke
// more than twice per tick instead of once. libdbus writes a message at once from the thread
// that sends it (its connection is thread-safe), so the item's signals go from here.
void SniItem::sendSignals()
{
    const auto plain = [this](void (SniItem::*signal)(), const char* member) {
        connect(this, signal, this, [this, member] { sendSignal(m_bus, member); });
    };
    plain(&SniItem::NewTitle, "NewTitle");
    plain(&SniItem::NewIcon, "NewIcon");
    plain(&SniItem::NewAttentionIcon, "NewAttentionIcon");
    plain(&SniItem::NewOverlayIcon, "NewOverlayIcon");
    plain(&SniItem::NewToolTip, "NewToolTip");
    connect(this, &SniItem::NewStatus, this,
            [this](const QString& status) { sendSignal(m_bus, "NewStatus", &status); });
    connect(this, &SniItem::NewIconThemePath, this,
            [this](const QString& path) { sendSignal(m_bus, "NewIconThemePath", &path); });
}

SniItem::~SniItem()
{
    // The theme goes with the item, never half written by a thread that outlives it.
    if (m_themeWriter.joinable())
        m_themeWriter.join();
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
    if (m_iconSet && name == m_iconKey)
        return;
    m_iconSet = true;
    m_iconKey = name;
    m_pixmaps = sniPixmaps(images);
    if (m_themeReady) {
        m_theme->restore(name);
        setThemePath(m_theme->path());
    }
    m_iconName = themedName(name);
    emit NewIcon();
}

QString SniItem::themedName(const QString& name) const
{
    return m_themeReady && m_theme->holds(name) ? sniIconName(name) : QString();
}

void SniItem::setIconTheme(std::vector<SniPicture> pictures)
{
    if (m_theme)
        return;
    m_theme = std::make_unique<SniIconTheme>();
    const auto write = [this, theme = m_theme.get(), pictures = std::move(pictures)] {
        const bool written = theme->write(pictures);
        QMetaObject::invokeMethod(
            this, [this, written] { themeWritten(written); }, Qt::QueuedConnection);
    };
    try {
        m_themeWriter = std::thread([write] {
            // Behind start-up and the ticks (this thread only, and the helpers it starts):
            // the pixmaps are shown meanwhile.
            ::setpriority(PRIO_PROCESS, 0, 10);
            write();
        });
    } catch (const std::system_error&) {
        write(); // no thread to be had: written here, announced from the event loop
    }
}

void SniItem::themeWritten(bool written)
{
    if (m_themeWriter.joinable())
        m_themeWriter.join();
    if (!written)
        return; // no theme: every host draws the pixmaps
    m_themeReady = true;
    setThemePath(m_theme->path());
    if (m_iconSet && themedName(m_iconKey) != m_iconName) {
        m_iconName = themedName(m_iconKey);
        emit NewIcon();
    }
}

void SniItem::setThemePath(const QString& path)
{
    if (path == m_themePath)
        return;
    // Before the icon that needs it: GNOME's AppIndicator extension reads the path only
    // with this signal, not with NewIcon.
    m_themePath = path;
    emit NewIconThemePath(m_themePath);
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
