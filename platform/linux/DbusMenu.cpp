/*
 * Answers a D-Bus host's questions about one menu and carries the host's clicks back to it.
 * Nothing about the items is cached: each request builds a fresh layout from the menu's current
 * actions, and an item's id is its position in that list plus one. In the other direction, the
 * event filter notices changes to the actions, raises the revision and schedules a single
 * LayoutUpdated, which tells the host to ask again. The requests run on the thread of the menu and
 * share its state without locks, and the object is reachable only after publish() succeeds.
 */
#include "DbusMenu.h"

#include "DbusProperties.h"
#include "platform/forms/Menus.h"

#include <QAction>
#include <QActionEvent>
#include <QDBusMetaType>
#include <QSet>
#include <QTimer>

namespace platform {

QDBusArgument& operator<<(QDBusArgument& arg, const DbusMenuLayoutItem& item)
{
    arg.beginStructure();
    arg << item.id << item.properties;
    // A D-Bus signature cannot contain itself, so the nesting goes through variants. The element
    // type is named here so that an empty array still has a signature.
    arg.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DbusMenuLayoutItem& child : item.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DbusMenuLayoutItem& item)
{
    arg.beginStructure();
    arg >> item.id >> item.properties;
    // Reading into an item that was used before must not add to its old children.
    item.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant wrapped;
        arg >> wrapped;
        DbusMenuLayoutItem child;
        // A structure inside a variant arrives still marshalled, as a QDBusArgument, so each child
        // is unpacked by this same operator, one level down.
        qvariant_cast<QDBusArgument>(wrapped.variant()) >> child;
        item.children.append(child);
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DbusMenuItemProperties& item)
{
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DbusMenuItemProperties& item)
{
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DbusMenuEvent& event)
{
    arg.beginStructure();
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DbusMenuEvent& event)
{
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

QString dbusMenuLabel(const QString& text)
{
    QString label;
    label.reserve(text.size());
    // A pair is tested before a single '&', and its second half is skipped: "R&&D_1" becomes
    // "R&D__1", and "&Open" becomes "_Open".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                label += QLatin1Char('&');
                ++i;
            } else {
                label += QLatin1Char('_');
            }
        } else if (c == QLatin1Char('_')) {
            label += QStringLiteral("__");
        } else {
            label += c;
        }
    }
    return label;
}

QVariantMap dbusMenuProperties(const QAction& action)
{
    QVariantMap properties;
    // A separator gets no label, whatever text its action has.
    if (action.isSeparator())
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
    else
        properties.insert(QStringLiteral("label"), dbusMenuLabel(action.text()));
    if (!action.isEnabled())
        properties.insert(QStringLiteral("enabled"), false);
    if (!action.isVisible())
        properties.insert(QStringLiteral("visible"), false);
    return properties;
}

namespace {

QVariantMap only(QVariantMap properties, const QStringList& names)
{
    if (names.isEmpty())
        return properties;
    // erase() returns the following iterator, so the loop has no increment of its own.
    for (auto it = properties.begin(); it != properties.end();)
        it = names.contains(it.key()) ? std::next(it) : properties.erase(it);
    return properties;
}

void registerTypes()
{
    // The static local makes the registration run once per process, however many menus are built.
    static const bool registered = [] {
        qDBusRegisterMetaType<DbusMenuLayoutItem>();
        qDBusRegisterMetaType<DbusMenuItemProperties>();
        qDBusRegisterMetaType<QList<DbusMenuItemProperties>>();
        qDBusRegisterMetaType<DbusMenuEvent>();
        qDBusRegisterMetaType<QList<DbusMenuEvent>>();
        return true;
    }();
    (void)registered;
}

} // namespace

DbusMenuLayoutItem dbusMenuLayout(const QList<QAction*>& actions, const QStringList& propertyNames)
{
    DbusMenuLayoutItem root;
    root.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    root.properties = only(root.properties, propertyNames);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        DbusMenuLayoutItem item;
        // Id 0 is the root, hence the shift by one. Separators and hidden actions take an id too,
        // so ids match menu positions. Adding or removing an action renumbers those after it.
        item.id = static_cast<int>(i + 1);
        item.properties = only(dbusMenuProperties(*actions.at(i)), propertyNames);
        root.children.append(item);
    }
    return root;
}

// The menu is not owned: m_menu turns null if the menu is destroyed first, and requests then see
// an empty menu.
DbusMenu::DbusMenu(QMenu* menu, QObject* parent) : QObject(parent), m_menu(menu)
{
    registerTypes();
    if (m_menu)
        m_menu->installEventFilter(this);
}

DbusMenu::~DbusMenu()
{
    if (m_menu)
        m_menu->removeEventFilter(this);
    if (!m_path.isEmpty())
        m_bus.unregisterObject(m_path);
}

bool DbusMenu::publish(QDBusConnection bus, const QString& path)
{
    new DbusProperties(this, bus);
    if (!bus.registerObject(path, this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties |
                                QDBusConnection::ExportAdaptors))
        return false;
    // Stored only after success, because the destructor takes a non-empty path to mean there is an
    // object to unregister.
    m_bus = bus;
    m_path = path;
    return true;
}

// A count equal to the limit passes. An error reply can be sent only while a D-Bus call is being
// handled; once sent, it replaces the slot's return value, so callers may return anything.
bool DbusMenu::withinLimits(std::initializer_list<qsizetype> counts)
{
    for (const qsizetype count : counts) {
        if (count > kMaxRequestEntries) {
            if (calledFromDBus())
                sendErrorReply(
                    QDBusError::LimitsExceeded,
                    QStringLiteral("more than %1 entries in one request").arg(kMaxRequestEntries));
            return false;
        }
    }
    return true;
}

uint DbusMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                         DbusMenuLayoutItem& layout)
{
    if (!withinLimits({propertyNames.size()}))
        return m_revision;
    const QList<QAction*> actions = m_menu ? m_menu->actions() : QList<QAction*>();
    const DbusMenuLayoutItem root = dbusMenuLayout(actions, propertyNames);
    if (parentId == 0) {
        layout = root;
        // Depth 0 asks for the root alone. Any other depth gets the full list, as the menu is only
        // one level deep.
        if (recursionDepth == 0)
            layout.children.clear();
    } else if (parentId > 0 && parentId <= root.children.size()) {
        // An item of a flat menu has no children.
        layout = root.children.at(parentId - 1);
    } else {
        // An unknown id is answered with an empty item bearing that id, not with an error.
        layout = DbusMenuLayoutItem {parentId, {}, {}};
    }
    return m_revision;
}

QList<DbusMenuItemProperties> DbusMenu::GetGroupProperties(const QList<int>& ids,
                                                           const QStringList& propertyNames)
{
    QList<DbusMenuItemProperties> result;
    if (!withinLimits({ids.size(), propertyNames.size()}))
        return result;
    const QList<QAction*> actions = m_menu ? m_menu->actions() : QList<QAction*>();
    const DbusMenuLayoutItem root = dbusMenuLayout(actions, propertyNames);
    // Each item once, however often it is asked for.
    QSet<int> answered;
    // Ids that match no item are left out: in a menu of three items, a request for 2, 2, 0, 9
    // yields entries for 2 and 0.
    for (const int id : ids) {
        if (answered.contains(id))
            continue;
        answered.insert(id);
        if (id == 0)
            result.append({0, root.properties});
        else if (id > 0 && id <= root.children.size())
            result.append({id, root.children.at(id - 1).properties});
    }
    return result;
}

QDBusVariant DbusMenu::GetProperty(int id, const QString& name)
{
    // Asking for one id and one name leaves at most one entry, holding at most that property.
    const QList<DbusMenuItemProperties> found = GetGroupProperties({id}, {name});
    if (!found.isEmpty() && found.front().properties.contains(name))
        return QDBusVariant(found.front().properties.value(name));
    // A property at its default is not stored, and so not there either, as with other menus.
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("item %1 has no property %2").arg(id).arg(name));
    return QDBusVariant(QString());
}

void DbusMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    // This call has no result, so an unknown id is silently dropped here; EventGroup reports it.
    click(id, eventId);
}

QList<int> DbusMenu::EventGroup(const QList<DbusMenuEvent>& events)
{
    QList<int> unknown;
    if (!withinLimits({events.size()}))
        return unknown;
    for (const DbusMenuEvent& event : events)
        if (!click(event.id, event.eventId))
            unknown.append(event.id);
    return unknown;
}

// False says the host need not fetch the layout again before showing it, since changes are
// announced by LayoutUpdated as they happen.
bool DbusMenu::AboutToShow(int) { return false; }

QList<int> DbusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    idErrors.clear();
    // Called only for its error reply; the result is empty either way.
    withinLimits({ids.size()});
    return {};
}

// Undoes the numbering of dbusMenuLayout. The root has no action, so id 0 gives null as well, and
// click() has to tell it from an unknown id.
QAction* DbusMenu::actionOf(int id) const
{
    if (!m_menu || id <= 0 || id > m_menu->actions().size())
        return nullptr;
    return m_menu->actions().at(id - 1);
}

// The result says whether the id exists, not whether anything ran: a click on a disabled item, or
// a "hovered" event, still returns true. The item's state is checked here because the host may be
// showing an older layout.
bool DbusMenu::click(int id, const QString& eventId)
{
    QAction* action = actionOf(id);
    if (!action)
        return id == 0;
    // The host sends "clicked" for a chosen item; opened, closed and hovered need nothing.
    if (eventId != QLatin1String("clicked") || !action->isEnabled() || !action->isVisible() ||
        action->isSeparator())
        return true;
    // A host's click is answered first and runs from the loop, and it stacks no second
    // dialog over the one the item has open.
    if (TMenuItem* item = TMenuItem::OfAction(action))
        item->HostClick();
    else
        action->trigger();
    return true;
}

// Only watches: the base class returns false, so the menu still handles the event itself.
bool DbusMenu::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved:
    case QEvent::ActionChanged: changed(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

// One LayoutUpdated for a burst of changes (a caption set on several items in a row).
void DbusMenu::changed()
{
    // The revision counts every change, even when a signal is already waiting: three changes
    // starting from revision 1 give one LayoutUpdated with revision 4.
    ++m_revision;
    if (m_updatePending)
        return;
    m_updatePending = true;
    // With this as the context object, the pending call is dropped if the menu export is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so that a change made by a receiver schedules a new one.
        // Parent 0 marks the whole layout as changed.
        m_updatePending = false;
        emit LayoutUpdated(m_revision, 0);
    });
}

} // namespace platform
