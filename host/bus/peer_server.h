// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDBusServer>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace orvanta {

class HostBusObject;

// Takes callers directly, without the bus between them and the host: a caller that asks
// PeerAddress on the bus connects to it and sends its calls there, each one a round trip
// fewer for the bus. The socket lies in a folder only this user can enter, and the D-Bus
// library takes connections only from this user (or root), as it does by default.
class PeerServer : public QObject {
    Q_OBJECT

public:
    PeerServer(HostBusObject& object, QObject* parent = nullptr);
    ~PeerServer() override;

private:
    HostBusObject& object_;
    QTemporaryDir folder_;
    std::unique_ptr<QDBusServer> server_;
    QTimer leftCheck_;
};

}  // namespace orvanta
