// SPDX-License-Identifier: Apache-2.0
#include "direct_server.h"

#include <QDir>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <dbus/dbus.h>

#include <algorithm>

#include "bus/bus_object.h"
#include "bus/caller_line.h"
#include "interface/dbus_values.h"
#include "stale_folders.h"

namespace orvanta {
namespace {

// The limits of a direct connection, those the bus daemon keeps for its own connections, sized
// to this interface: every call is a path, a few numbers and a few strings (paths of files).
// A message larger than this ends its connection before it is read whole.
constexpr long kMaxMessageBytes = 64 * 1024;
// What the library reads ahead of the calls it hands on: past it, it stops reading the socket,
// and the caller waits on its own end.
constexpr long kMaxReceivedBytes = 1024 * 1024;
// Answers written but not yet read by the caller: past this, its next calls are not taken until
// it reads, so a caller that never reads its answers holds no more of the host than this.
constexpr long kMaxOutgoingBytes = 1024 * 1024;
// A connection that has not proved whose it is within this time is closed.
constexpr int kAuthenticationTimeoutMs = 5000;
// Connections at once, well under the host's descriptors (each takes one): those not yet
// authenticated, and all.
constexpr int kMaxIncompleteConnections = 64;
constexpr int kMaxConnections = 256;

// In the user's runtime folder where the session has one (asked of the environment: Qt's own
// lookup warns where it is not set), else in the temporary folder.
QString privateFolderParent()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

using dbus::Message;

// A direct caller's connection: answers go back with the number of the call they answer.
class DirectLine : public CallerLine {
public:
    explicit DirectLine(DBusConnection* connection) : connection_(dbus_connection_ref(connection))
    {}
    ~DirectLine() override { dbus_connection_unref(connection_); }

    void reply(const Request& call, const QVariantList& outs, const QString& signature) override
    {
        const Message message(dbus_message_new(DBUS_MESSAGE_TYPE_METHOD_RETURN));
        if (!message || !dbus::appendArguments(message.get(), outs, signature)) {
            refuse(call, QStringLiteral("Orvanta.Error.Refused"),
                   QStringLiteral("the answer could not be written"));
            return;
        }
        send(message.get(), call.serial);
    }

    void refuse(const Request& call, const QString& errorName, const QString& text) override
    {
        const Message message(dbus_message_new(DBUS_MESSAGE_TYPE_ERROR));
        if (!message ||
            !dbus_message_set_error_name(message.get(), errorName.toUtf8().constData()) ||
            !dbus::appendArguments(message.get(), {text}, QStringLiteral("s"))) {
            return;
        }
        send(message.get(), call.serial);
    }

    void tell(const QString&, const QString& signal, const QVariantList& args,
              const QString& signature) override
    {
        const Message message(dbus_message_new_signal(
            kApplicationPath.data(), kApplicationInterface.data(), signal.toUtf8().constData()));
        if (message && dbus::appendArguments(message.get(), args, signature)) {
            dbus_connection_send(connection_, message.get(), nullptr);
        }
    }

private:
    void send(DBusMessage* message, quint32 serial)
    {
        dbus_message_set_reply_serial(message, serial);
        dbus_message_set_no_reply(message, TRUE);
        // Written now as far as the socket takes it, the rest when it is writable again; a
        // connection that ended takes nothing.
        dbus_connection_send(connection_, message, nullptr);
    }

    DBusConnection* connection_;
};

// One of the D-Bus library's watches on a socket, followed by the event loop; after the library
// handled it, then runs (for a connection: reading its calls).
class Watch : public QObject {
public:
    Watch(DBusWatch* watch, std::function<void()> then, QObject* parent)
        : QObject(parent), watch_(watch), then_(std::move(then))
    {
        const int fd = dbus_watch_get_unix_fd(watch);
        const unsigned flags = dbus_watch_get_flags(watch);
        if (flags & DBUS_WATCH_READABLE) {
            read_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(read_, &QSocketNotifier::activated, this,
                    [this] { handle(DBUS_WATCH_READABLE); });
        }
        if (flags & DBUS_WATCH_WRITABLE) {
            write_ = new QSocketNotifier(fd, QSocketNotifier::Write, this);
            connect(write_, &QSocketNotifier::activated, this,
                    [this] { handle(DBUS_WATCH_WRITABLE); });
        }
        update();
    }

    void update()
    {
        const bool enabled = watch_ != nullptr && dbus_watch_get_enabled(watch_);
        for (QSocketNotifier* notifier : {read_, write_}) {
            if (notifier != nullptr) {
                notifier->setEnabled(enabled);
            }
        }
    }

    // The library let the watch go: it may be in the middle of handling it.
    void forget()
    {
        watch_ = nullptr;
        update();
        deleteLater();
    }

private:
    void handle(unsigned flag)
    {
        if (watch_ == nullptr) {
            return;
        }
        const QPointer<Watch> alive(this);
        dbus_watch_handle(watch_, flag);
        if (alive && then_) {
            then_();
        }
    }

    DBusWatch* watch_;
    std::function<void()> then_;
    QSocketNotifier* read_ = nullptr;
    QSocketNotifier* write_ = nullptr;
};

// One of the library's timeouts (its authentication's, for one), run by the event loop.
class Timeout : public QObject {
public:
    Timeout(DBusTimeout* timeout, QObject* parent) : QObject(parent), timeout_(timeout)
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (timeout_ != nullptr) {
                dbus_timeout_handle(timeout_);
            }
        });
        update();
    }

    void update()
    {
        if (timeout_ != nullptr && dbus_timeout_get_enabled(timeout_)) {
            timer_.start(dbus_timeout_get_interval(timeout_));
        } else {
            timer_.stop();
        }
    }

    void forget()
    {
        timeout_ = nullptr;
        timer_.stop();
        deleteLater();
    }

private:
    DBusTimeout* timeout_;
    QTimer timer_;
};

// What the library's watch and timeout functions are given: the server, and the connection
// whose they are (none for the listening socket's).
struct Owner {
    DirectServer* server;
    DBusConnection* connection;
};

dbus_bool_t addWatch(DBusWatch* watch, void* data)
{
    auto* owner = static_cast<Owner*>(data);
    std::function<void()> then;
    if (owner->connection != nullptr) {
        then = [server = owner->server, connection = owner->connection] {
            server->serve(connection);
        };
    }
    dbus_watch_set_data(watch, new Watch(watch, std::move(then), owner->server), nullptr);
    return TRUE;
}

void removeWatch(DBusWatch* watch, void*)
{
    if (auto* followed = static_cast<Watch*>(dbus_watch_get_data(watch))) {
        dbus_watch_set_data(watch, nullptr, nullptr);
        followed->forget();
    }
}

void toggleWatch(DBusWatch* watch, void*)
{
    if (auto* followed = static_cast<Watch*>(dbus_watch_get_data(watch))) {
        followed->update();
    }
}

dbus_bool_t addTimeout(DBusTimeout* timeout, void* data)
{
    dbus_timeout_set_data(timeout, new Timeout(timeout, static_cast<Owner*>(data)->server),
                          nullptr);
    return TRUE;
}

void removeTimeout(DBusTimeout* timeout, void*)
{
    if (auto* run = static_cast<Timeout*>(dbus_timeout_get_data(timeout))) {
        dbus_timeout_set_data(timeout, nullptr, nullptr);
        run->forget();
    }
}

void toggleTimeout(DBusTimeout* timeout, void*)
{
    if (auto* run = static_cast<Timeout*>(dbus_timeout_get_data(timeout))) {
        run->update();
    }
}

}  // namespace

struct DirectServer::Peer {
    QString caller;
    bool authenticated = false;
    std::shared_ptr<DirectLine> line;
    Owner owner;
    HostBusObject* object;
};

namespace {

// Hands each call the connection brought to the host.
DBusHandlerResult takeCall(DBusConnection*, DBusMessage* message, void* data)
{
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    auto* peer = static_cast<DirectServer::Peer*>(data);
    const auto text = [](const char* value) { return QString::fromUtf8(value); };
    Request request;
    request.path = text(dbus_message_get_path(message));
    request.interface = text(dbus_message_get_interface(message));
    request.member = text(dbus_message_get_member(message));
    request.signature = text(dbus_message_get_signature(message));
    // Arguments are read into values only for a member that takes exactly these; any other call
    // is refused by its signature alone.
    if (HostBusObject::takes(request.interface, request.member, request.signature)) {
        request.args = dbus::argumentsOf(message);
    }
    request.caller = peer->caller;
    request.replyRequired = !dbus_message_get_no_reply(message);
    request.line = peer->line;
    request.serial = dbus_message_get_serial(message);
    peer->object->receive(std::move(request));
    return DBUS_HANDLER_RESULT_HANDLED;
}

}  // namespace

DirectServer::DirectServer(HostBusObject& object, QObject* parent)
    : QObject(parent),
      object_(object),
      folder_(ownFolderTemplate(privateFolderParent(), QStringLiteral("orvanta-host")))
{
    // Hosts killed outright leave their folders: those whose host is gone go now.
    removeStaleFolders(privateFolderParent(), QStringLiteral("orvanta-host"));
    // QTemporaryDir makes the folder for its owner alone.
    if (!folder_.isValid()) {
        qWarning("orvanta-host: callers cannot connect directly: %s",
                 qUtf8Printable(folder_.errorString()));
        return;
    }
    DBusError error;
    dbus_error_init(&error);
    server_ = dbus_server_listen(
        QStringLiteral("unix:dir=%1").arg(folder_.path()).toUtf8().constData(), &error);
    if (server_ == nullptr) {
        qWarning("orvanta-host: callers cannot connect directly: %s", error.message);
        dbus_error_free(&error);
        return;
    }
    // Only the peer's own word from the kernel, never a cookie file.
    const char* mechanisms[] = {"EXTERNAL", nullptr};
    dbus_server_set_auth_mechanisms(server_, mechanisms);
    const auto release = [](void* data) { delete static_cast<Owner*>(data); };
    dbus_server_set_watch_functions(server_, addWatch, removeWatch, toggleWatch,
                                    new Owner{this, nullptr}, release);
    dbus_server_set_timeout_functions(server_, addTimeout, removeTimeout, toggleTimeout,
                                      new Owner{this, nullptr}, release);
    dbus_server_set_new_connection_function(server_, acceptConnection, this, nullptr);
    char* address = dbus_server_get_address(server_);
    // Told to callers on the bus only, who may call the host there anyway.
    object_.setPeerAddress(QString::fromUtf8(address));
    dbus_free(address);
}

DirectServer::~DirectServer()
{
    for (auto peer = peers_.begin(); peer != peers_.end(); peer = peers_.erase(peer)) {
        release(peer.key(), **peer);
    }
    if (server_ != nullptr) {
        dbus_server_disconnect(server_);
        dbus_server_unref(server_);
    }
}

void DirectServer::acceptConnection(DBusServer*, DBusConnection* connection, void* data)
{
    auto* self = static_cast<DirectServer*>(data);
    const auto incomplete =
        std::count_if(self->peers_.begin(), self->peers_.end(),
                      [](const std::shared_ptr<Peer>& peer) { return !peer->authenticated; });
    if (self->peers_.size() >= kMaxConnections || incomplete >= kMaxIncompleteConnections) {
        // Not taken: the library closes a connection nobody holds.
        return;
    }
    dbus_connection_ref(connection);
    dbus_connection_set_max_message_size(connection, kMaxMessageBytes);
    dbus_connection_set_max_received_size(connection, kMaxReceivedBytes);
    // The interface passes no descriptors: a message may carry a few, as the library's callers
    // offer to, and they are closed unread.
    dbus_connection_set_max_message_unix_fds(connection, 4);
    dbus_connection_set_max_received_unix_fds(connection, 16);
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    auto peer = std::make_shared<Peer>();
    peer->caller = QStringLiteral("peer-%1").arg(++self->connected_);
    peer->line = std::make_shared<DirectLine>(connection);
    peer->owner = {self, connection};
    peer->object = &self->object_;
    self->peers_.insert(connection, peer);
    dbus_connection_add_filter(connection, takeCall, peer.get(), nullptr);
    dbus_connection_set_watch_functions(connection, addWatch, removeWatch, toggleWatch,
                                        &peer->owner, nullptr);
    dbus_connection_set_timeout_functions(connection, addTimeout, removeTimeout, toggleTimeout,
                                          &peer->owner, nullptr);
    QTimer::singleShot(kAuthenticationTimeoutMs, self, [self, connection] {
        const std::shared_ptr<Peer> peer = self->peers_.value(connection);
        if (peer && !peer->authenticated && !dbus_connection_get_is_authenticated(connection)) {
            self->drop(connection);
        }
    });
}

void DirectServer::serve(DBusConnection* connection)
{
    const std::shared_ptr<Peer> peer = peers_.value(connection);
    if (!peer) {
        return;
    }
    if (!peer->authenticated && dbus_connection_get_is_authenticated(connection)) {
        peer->authenticated = true;
    }
    // Calls are taken while the caller reads its answers; the rest wait in the library, then in
    // the socket, then in the caller.
    while (dbus_connection_get_outgoing_size(connection) < kMaxOutgoingBytes &&
           dbus_connection_dispatch(connection) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    if (!dbus_connection_get_is_connected(connection)) {
        drop(connection);
    }
}

void DirectServer::drop(DBusConnection* connection)
{
    const std::shared_ptr<Peer> peer = peers_.take(connection);
    if (!peer) {
        return;
    }
    release(connection, *peer);
    // It will close nothing more: its documents close once what it asked for is done.
    object_.callerLeft(peer->caller);
}

void DirectServer::release(DBusConnection* connection, Peer& peer)
{
    dbus_connection_remove_filter(connection, takeCall, &peer);
    dbus_connection_set_watch_functions(connection, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus_connection_set_timeout_functions(connection, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

bool DirectServer::isConnected(const QString& caller) const
{
    return std::any_of(peers_.begin(), peers_.end(), [&caller](const std::shared_ptr<Peer>& peer) {
        return peer->caller == caller;
    });
}

}  // namespace orvanta
