#pragma once
// A QMenu exported over D-Bus as com.canonical.dbusmenu, for tray hosts that draw an
// item's menu themselves. Flat: the items of one menu, with label, separator and enabled
// state; a click ("clicked" event) triggers the item's action.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QList>
#include <QMenu>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <initializer_list>

class QAction;

namespace platform {

// (ia{sv}av): an item, its properties and its children, each child wrapped in a variant.
struct DbusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DbusMenuLayoutItem> children;
};

// (ia{sv}): the properties of one item.
struct DbusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};

// (isvu): one event of EventGroup.
struct DbusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument& operator<<(QDBusArgument& arg, const DbusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, DbusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& arg, const DbusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, DbusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& arg, const DbusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& arg, DbusMenuEvent& event);

// A menu text with its access key as dbusmenu writes it: "E&xit" -> "E_xit", "&&" -> "&",
// a literal '_' doubled.
QString dbusMenuLabel(const QString& text);

// The properties of one item; only those that differ from the protocol's defaults (a
// label, "type" "separator", "enabled" false, "visible" false).
QVariantMap dbusMenuProperties(const QAction& action);

// The whole menu as a layout: root id 0, the actions as its children with ids 1, 2, ... in
// menu order. propertyNames empty: every property; else only those named.
DbusMenuLayoutItem dbusMenuLayout(const QList<QAction*>& actions,
                                  const QStringList& propertyNames = {});

// The exported menu. Registers the dbusmenu types with QtDBus on construction.
class DbusMenu final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // The most ids, property names or events one request may hold; more get an error reply.
    // A host asks about the few items it shows.
    static constexpr int kMaxRequestEntries = 4096;

    explicit DbusMenu(QMenu* menu, QObject* parent = nullptr);
    ~DbusMenu() override;

    // Exports the menu at path; false when the path is taken.
    bool publish(QDBusConnection bus, const QString& path);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }
    uint revision() const { return m_revision; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   platform::DbusMenuLayoutItem& layout);
    QList<platform::DbusMenuItemProperties> GetGroupProperties(const QList<int>& ids,
                                                               const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<platform::DbusMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void LayoutUpdated(uint revision, int parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* actionOf(int id) const;
    // Whether each count is within kMaxRequestEntries; else sends the error reply.
    bool withinLimits(std::initializer_list<qsizetype> counts);
    // Runs the item's click; false for an unknown id.
    bool click(int id, const QString& eventId);
    void changed();

    QPointer<QMenu> m_menu;
    QDBusConnection m_bus {QString()};
    QString m_path;
    uint m_revision = 1;
    bool m_updatePending = false;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::DbusMenuLayoutItem)
Q_DECLARE_METATYPE(platform::DbusMenuItemProperties)
Q_DECLARE_METATYPE(platform::DbusMenuEvent)
