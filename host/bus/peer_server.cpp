// SPDX-License-Identifier: Apache-2.0
#include "peer_server.h"

#include <QDBusConnection>
#include <QDir>

#include "bus/bus_object.h"

namespace orvanta {
namespace {

// How often the host looks for direct callers whose connection ended.
constexpr int kLeftCheckMs = 500;

// In the user's runtime folder where the session has one (asked of the environment: Qt's own
// lookup warns where it is not set), else in the temporary folder.
QString privateFolderTemplate()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return QDir(runtime.isEmpty() ? QDir::tempPath() : runtime)
        .filePath(QStringLiteral("orvanta-host-XXXXXX"));
}

}  // namespace

PeerServer::PeerServer(HostBusObject& object, QObject* parent)
    : QObject(parent), object_(object), folder_(privateFolderTemplate())
{
    // QTemporaryDir makes the folder for its owner alone.
    if (!folder_.isValid()) {
        return;
    }
    server_ = std::make_unique<QDBusServer>(QStringLiteral("unix:dir=") + folder_.path());
    if (!server_->isConnected()) {
        server_.reset();
        return;
    }
    connect(server_.get(), &QDBusServer::newConnection, this,
            [this](const QDBusConnection& connection) {
                QDBusConnection peer(connection);
                peer.registerVirtualObject(orvanta::kApplicationPath, &object_);
                peer.registerVirtualObject(orvanta::kDocumentsPath, &object_,
                                           QDBusConnection::SubPath);
                object_.addPeer(peer);
            });
    connect(&leftCheck_, &QTimer::timeout, this, [this] { object_.dropLeftPeers(); });
    leftCheck_.start(kLeftCheckMs);
    // Told to callers on the bus only, who may call the host there anyway.
    object_.setPeerAddress(server_->address());
}

PeerServer::~PeerServer() = default;

}  // namespace orvanta
