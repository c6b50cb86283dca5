// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

struct DBusConnection;
struct DBusServer;

namespace orvanta {

class HostBusObject;

// Takes callers directly, without the bus between them and the host: a caller that asks
// PeerAddress on the bus connects there and makes its calls there, each a round trip fewer for
// the bus daemon. The socket lies in a folder only this user can enter, and the D-Bus library
// takes connections only from this user or root, as it does by default.
//
// Spoken through the D-Bus library on the host's own thread, each connection watched by the
// event loop: a call costs reading, answering and writing it, with no thread of Qt's bus module
// to hand it over to and back. A connection that ends is a caller that left.
class DirectServer : public QObject {
    Q_OBJECT

public:
    explicit DirectServer(HostBusObject& object, QObject* parent = nullptr);
    ~DirectServer() override;

    // Whether the caller is one connected directly, and still is.
    bool isConnected(const QString& caller) const;

    // One caller's connection; what it holds is the server's own business.
    struct Peer;

    // Reads what the connection brought and hands its calls to the host; a connection that
    // ended is a caller that left.
    void serve(DBusConnection* connection);

private:
    static void acceptConnection(DBusServer* server, DBusConnection* connection, void* data);
    void drop(DBusConnection* connection);
    // Lets the connection go: nothing of it reaches the host any more.
    static void release(DBusConnection* connection, Peer& peer);

    HostBusObject& object_;
    QTemporaryDir folder_;
    DBusServer* server_ = nullptr;
    QHash<DBusConnection*, std::shared_ptr<Peer>> peers_;
    int connected_ = 0;
};

}  // namespace orvanta
