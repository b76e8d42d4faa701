/*
 * Answers D-Bus property reads from the object's Qt meta-object and turns down writes. Get and Set
 * share one lookup, which checks the interface first and then the name; GetAll checks the
 * interface alone. A failed check sends its own error reply, so what the slot returns after it
 * goes nowhere.
 */
#include "DbusProperties.h"

#include <QDBusMetaType>
#include <QMetaClassInfo>
#include <QMetaProperty>

namespace platform {

namespace {

// The D-Bus interface a class declares, looked for from the most derived class down.
QString declaredInterface(const QMetaObject* meta)
{
    const int index = meta->indexOfClassInfo("D-Bus Interface");
    return index < 0 ? QString() : QString::fromUtf8(meta->classInfo(index).value());
}

// The object's own properties that D-Bus can carry; QObject's are not exported.
bool exported(const QMetaProperty& property)
{
    // Property indexes run from the base class up, so those below QObject's count are QObject's
    // own. A type without a D-Bus signature is left out because its value could not be put in a
    // reply.
    return property.propertyIndex() >= QObject::staticMetaObject.propertyCount() &&
           property.isReadable() && QDBusMetaType::typeToSignature(property.metaType()) != nullptr;
}

} // namespace

DbusProperties::DbusProperties(QObject* object, QDBusConnection bus)
    : QDBusAbstractAdaptor(object), m_object(object), m_bus(std::move(bus)),
      m_interface(declaredInterface(object->metaObject()))
{
}

void DbusProperties::fail(const QDBusMessage& call, QDBusError::ErrorType type, const QString& text)
{
    // Marking the call as delayed stops QtDBus from sending the slot's return value too; without
    // it the caller would get a second reply after the error.
    call.setDelayedReply(true);
    m_bus.send(call.createErrorReply(type, text));
}

bool DbusProperties::knownInterface(const QString& interface, const QDBusMessage& call)
{
    if (interface.isEmpty() || interface == m_interface)
        return true;
    fail(call, QDBusError::UnknownInterface,
         QStringLiteral("Interface %1 was not found in object %2").arg(interface, call.path()));
    return false;
}

int DbusProperties::declaredProperty(const QString& interface, const QString& name,
                                     const QDBusMessage& call)
{
    if (!knownInterface(interface, call))
        return -1;
    const QMetaObject* meta = m_object->metaObject();
    // Inherited names are found as well: objectName gets an index here, and exported() then turns
    // it down with the same error as a missing name.
    const int index = meta->indexOfProperty(name.toUtf8().constData());
    if (index >= 0 && exported(meta->property(index)))
        return index;
    fail(call, QDBusError::UnknownProperty,
         QStringLiteral("Property %1.%2 was not found in object %3")
             .arg(m_interface, name, call.path()));
    return -1;
}

QDBusVariant DbusProperties::Get(const QString& interface, const QString& name,
                                 const QDBusMessage& call)
{
    const int index = declaredProperty(interface, name, call);
    if (index < 0)
        return QDBusVariant(QString());
    return QDBusVariant(m_object->metaObject()->property(index).read(m_object));
}

QVariantMap DbusProperties::GetAll(const QString& interface, const QDBusMessage& call)
{
    QVariantMap all;
    if (!knownInterface(interface, call))
        return all;
    const QMetaObject* meta = m_object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (exported(property))
            all.insert(QString::fromLatin1(property.name()), property.read(m_object));
    }
    return all;
}

void DbusProperties::Set(const QString& interface, const QString& name, const QDBusVariant&,
                         const QDBusMessage& call)
{
    // The lookup has already answered for an unknown interface or name, so a call gets one error,
    // not two.
    if (declaredProperty(interface, name, call) >= 0)
        fail(call, QDBusError::PropertyReadOnly,
             QStringLiteral("Property %1.%2 is read-only").arg(m_interface, name));
}

} // namespace platform
