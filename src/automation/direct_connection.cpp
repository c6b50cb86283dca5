// SPDX-License-Identifier: Apache-2.0
#include "direct_connection.h"

#include <QDBusError>
#include <QDBusObjectPath>
#include <QMetaType>
#include <QStringList>

#include <dbus/dbus.h>

namespace quillset::automation {
namespace {

struct MessageRelease {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageRelease>;

// Appends one argument of the kinds the host's members take; false for any other kind.
bool append(DBusMessageIter* into, const QVariant& value)
{
    switch (value.metaType().id()) {
        case QMetaType::QString: {
            const QByteArray text = value.toString().toUtf8();
            const char* data = text.constData();
            return dbus_message_iter_append_basic(into, DBUS_TYPE_STRING, &data);
        }
        case QMetaType::Int: {
            const dbus_int32_t number = value.toInt();
            return dbus_message_iter_append_basic(into, DBUS_TYPE_INT32, &number);
        }
        case QMetaType::Short: {
            const dbus_int16_t number = value.value<short>();
            return dbus_message_iter_append_basic(into, DBUS_TYPE_INT16, &number);
        }
        case QMetaType::Bool: {
            const dbus_bool_t flag = value.toBool() ? TRUE : FALSE;
            return dbus_message_iter_append_basic(into, DBUS_TYPE_BOOLEAN, &flag);
        }
        case QMetaType::Double: {
            const double number = value.toDouble();
            return dbus_message_iter_append_basic(into, DBUS_TYPE_DOUBLE, &number);
        }
        default:
            return false;
    }
}

// One value as Qt's bus module gives it, except that a variant is given as what it holds and an
// array of anything but strings as a list.
QVariant valueAt(DBusMessageIter* at)
{
    switch (dbus_message_iter_get_arg_type(at)) {
        case DBUS_TYPE_STRING:
        case DBUS_TYPE_OBJECT_PATH: {
            const char* text = nullptr;
            dbus_message_iter_get_basic(at, &text);
            const QString value = QString::fromUtf8(text);
            return dbus_message_iter_get_arg_type(at) == DBUS_TYPE_STRING
                       ? QVariant(value)
                       : QVariant::fromValue(QDBusObjectPath(value));
        }
        case DBUS_TYPE_INT32: {
            dbus_int32_t number = 0;
            dbus_message_iter_get_basic(at, &number);
            return int(number);
        }
        case DBUS_TYPE_INT16: {
            dbus_int16_t number = 0;
            dbus_message_iter_get_basic(at, &number);
            return QVariant::fromValue<short>(number);
        }
        case DBUS_TYPE_UINT32: {
            dbus_uint32_t number = 0;
            dbus_message_iter_get_basic(at, &number);
            return uint(number);
        }
        case DBUS_TYPE_BOOLEAN: {
            dbus_bool_t flag = FALSE;
            dbus_message_iter_get_basic(at, &flag);
            return bool(flag);
        }
        case DBUS_TYPE_DOUBLE: {
            double number = 0;
            dbus_message_iter_get_basic(at, &number);
            return number;
        }
        case DBUS_TYPE_VARIANT: {
            DBusMessageIter inside;
            dbus_message_iter_recurse(at, &inside);
            return valueAt(&inside);
        }
        case DBUS_TYPE_ARRAY: {
            const bool strings = dbus_message_iter_get_element_type(at) == DBUS_TYPE_STRING;
            DBusMessageIter element;
            dbus_message_iter_recurse(at, &element);
            QVariantList values;
            QStringList texts;
            for (; dbus_message_iter_get_arg_type(&element) != DBUS_TYPE_INVALID;
                 dbus_message_iter_next(&element)) {
                const QVariant value = valueAt(&element);
                if (strings) {
                    texts << value.toString();
                } else {
                    values << value;
                }
            }
            return strings ? QVariant(texts) : QVariant(values);
        }
        default:
            return {};
    }
}

QVariantList argumentsOf(DBusMessage* message)
{
    QVariantList arguments;
    DBusMessageIter at;
    if (dbus_message_iter_init(message, &at)) {
        do {
            arguments << valueAt(&at);
        } while (dbus_message_iter_next(&at));
    }
    return arguments;
}

}  // namespace

std::unique_ptr<DirectConnection> DirectConnection::open(const QString& address, QString* why)
{
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.toUtf8().constData(), &error);
    if (connection == nullptr) {
        *why = QString::fromUtf8(error.message);
        dbus_error_free(&error);
        return nullptr;
    }
    // A host that goes away ends this connection, never this program.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    return std::unique_ptr<DirectConnection>(new DirectConnection(connection));
}

DirectConnection::~DirectConnection()
{
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
}

bool DirectConnection::isConnected() const
{
    return dbus_connection_get_is_connected(connection_);
}

QDBusMessage DirectConnection::call(const QString& path, const QString& interface,
                                    const QString& member, const QVariantList& args, int timeoutMs)
{
    // The reply is given as Qt's bus module gives it, made from the call as it would have been.
    const QDBusMessage asked = QDBusMessage::createMethodCall(QString(), path, interface, member);
    const Message message(dbus_message_new_method_call(nullptr, path.toUtf8().constData(),
                                                       interface.toUtf8().constData(),
                                                       member.toUtf8().constData()));
    if (!message) {
        return asked.createErrorReply(QDBusError::NoMemory, QStringLiteral("out of memory"));
    }
    DBusMessageIter into;
    dbus_message_iter_init_append(message.get(), &into);
    for (const QVariant& arg : args) {
        if (!append(&into, arg)) {
            return asked.createErrorReply(QDBusError::InvalidArgs,
                                          QStringLiteral("an argument of type %1 cannot be sent")
                                              .arg(QLatin1String(arg.typeName())));
        }
    }
    DBusError error;
    dbus_error_init(&error);
    const Message reply(
        dbus_connection_send_with_reply_and_block(connection_, message.get(), timeoutMs, &error));
    deliverSignals();
    if (!reply) {
        const QDBusMessage failed =
            asked.createErrorReply(QString::fromUtf8(error.name), QString::fromUtf8(error.message));
        dbus_error_free(&error);
        return failed;
    }
    return asked.createReply(argumentsOf(reply.get()));
}

void DirectConnection::deliverSignals()
{
    // What the host sent ahead of the reply was read with it and waits in the connection.
    while (const Message message{dbus_connection_pop_message(connection_)}) {
        if (dbus_message_get_type(message.get()) != DBUS_MESSAGE_TYPE_SIGNAL || !receiver_) {
            continue;
        }
        QDBusMessage signal =
            QDBusMessage::createSignal(QString::fromUtf8(dbus_message_get_path(message.get())),
                                       QString::fromUtf8(dbus_message_get_interface(message.get())),
                                       QString::fromUtf8(dbus_message_get_member(message.get())));
        signal.setArguments(argumentsOf(message.get()));
        receiver_(signal);
    }
}

}  // namespace quillset::automation
