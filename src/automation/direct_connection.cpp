// SPDX-License-Identifier: Apache-2.0
#include "direct_connection.h"

#include <QDBusError>

#include <dbus/dbus.h>

#include "interface/dbus_values.h"

namespace quillset::automation {

using orvanta::dbus::Message;

std::unique_ptr<DirectConnection> DirectConnection::open(const QString& address)
{
    DBusError error;
    dbus_error_init(&error);
    // A private connection is not shared with the library's other users, so this object alone
    // closes it.
    DBusConnection* connection = dbus_connection_open_private(address.toUtf8().constData(), &error);
    dbus_error_free(&error);
    // A failure is reported only as a null result; the library's error text is dropped.
    if (connection == nullptr) {
        return nullptr;
    }
    // A host that goes away ends this connection, never this program.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    // The new object takes over the one reference to the connection that open_private gave.
    return std::unique_ptr<DirectConnection>(new DirectConnection(connection));
}

DirectConnection::~DirectConnection()
{
    // The connection is closed before its reference is dropped, as a private connection needs
    // before its last reference goes.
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
    // The message has no destination: the peer at the other end of the connection takes it
    // directly.
    const Message message(dbus_message_new_method_call(nullptr, path.toUtf8().constData(),
                                                       interface.toUtf8().constData(),
                                                       member.toUtf8().constData()));
    if (!message) {
        return asked.createErrorReply(QDBusError::NoMemory, QStringLiteral("out of memory"));
    }
    // No signature is given, so each argument goes as its QVariant's kind.
    if (!orvanta::dbus::appendArguments(message.get(), args)) {
        return asked.createErrorReply(
            QDBusError::InvalidArgs,
            QStringLiteral("the arguments of %1 cannot be sent").arg(member));
    }
    DBusError error;
    dbus_error_init(&error);
    // This blocks for up to timeoutMs.
    const Message reply(
        dbus_connection_send_with_reply_and_block(connection_, message.get(), timeoutMs, &error));
    // Signals are handed on after every round trip, failed ones included, so none wait behind a
    // failing call.
    deliverSignals();
    if (!reply) {
        // The library's error name and text become those of a Qt error reply; no exception is
        // thrown.
        const QDBusMessage failed =
            asked.createErrorReply(QString::fromUtf8(error.name), QString::fromUtf8(error.message));
        dbus_error_free(&error);
        return failed;
    }
    return asked.createReply(orvanta::dbus::argumentsOf(reply.get()));
}

void DirectConnection::deliverSignals()
{
    // What the host sent ahead of the reply was read with it and waits in the connection.
    while (const Message message{dbus_connection_pop_message(connection_)}) {
        // Every queued message is popped, so the queue is emptied: replies and other non-signals
        // are dropped, and so is every message when no receiver is set.
        if (dbus_message_get_type(message.get()) != DBUS_MESSAGE_TYPE_SIGNAL || !receiver_) {
            continue;
        }
        QDBusMessage signal =
            QDBusMessage::createSignal(QString::fromUtf8(dbus_message_get_path(message.get())),
                                       QString::fromUtf8(dbus_message_get_interface(message.get())),
                                       QString::fromUtf8(dbus_message_get_member(message.get())));
        signal.setArguments(orvanta::dbus::argumentsOf(message.get()));
        receiver_(signal);
    }
}

}  // namespace quillset::automation
