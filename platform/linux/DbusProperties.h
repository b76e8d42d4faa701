#pragma once
// org.freedesktop.DBus.Properties for an object exported with QtDBus: only the D-Bus
// interface its class declares answers, with the properties its class declares, and none of
// them can be written.
// WORKAROUND: QtDBus's own answer for an object registered with its properties also reads
// and writes QObject's objectName and answers GetAll for any interface name. An adaptor for
// the Properties interface is asked before it; register the object with ExportAdaptors.

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>
#include <QVariantMap>

namespace platform {

class DbusProperties final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
    // Nothing of its own in Introspect: QtDBus lists the Properties interface itself.
    Q_CLASSINFO("D-Bus Introspection", "")

public:
    // Answers for object (its parent) on bus.
    DbusProperties(QObject* object, QDBusConnection bus);

public slots:
    QDBusVariant Get(const QString& interface, const QString& name, const QDBusMessage& call);
    QVariantMap GetAll(const QString& interface, const QDBusMessage& call);
    void Set(const QString& interface, const QString& name, const QDBusVariant& value,
             const QDBusMessage& call);

private:
    // Whether interface names the object's (empty: any); else sends the error reply.
    bool knownInterface(const QString& interface, const QDBusMessage& call);
    // The index of a property the object's class declares; -1 after an error reply.
    int declaredProperty(const QString& interface, const QString& name, const QDBusMessage& call);
    void fail(const QDBusMessage& call, QDBusError::ErrorType type, const QString& text);

    QObject* m_object;
    QDBusConnection m_bus;
    QString m_interface;
};

} // namespace platform
