// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDBusMessage>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

struct DBusConnection;

namespace quillset::automation {

// A private connection to the host at the address it gives for direct connections, spoken
// through the D-Bus library itself on the calling thread. A console run has no windows to keep
// painting while it waits: a call is one write and one read, with neither an event loop nor a
// connection thread to hand it over to, which is most of what a call costs through Qt's bus
// module. Used from one thread only.
class DirectConnection {
public:
    // Connects; null where that fails (the caller then stays on the bus).
    static std::unique_ptr<DirectConnection> open(const QString& address);
    ~DirectConnection();
    DirectConnection(const DirectConnection&) = delete;
    DirectConnection& operator=(const DirectConnection&) = delete;

    // Sends the call and waits for its answer at most timeoutMs: a reply, or an error message
    // whose name says what went wrong (the host's refusal, NoReply for the time limit,
    // Disconnected for a connection that ended), as Qt's bus module would have given it.
    QDBusMessage call(const QString& path, const QString& interface, const QString& member,
                      const QVariantList& args, int timeoutMs);

    // Whether the connection still stands: a host that ended ended it.
    bool isConnected() const;

    // The signals that arrived with the replies, in order, each handed over once.
    using SignalReceiver = std::function<void(const QDBusMessage& signal)>;
    void setSignalReceiver(SignalReceiver receiver) { receiver_ = std::move(receiver); }

private:
    explicit DirectConnection(DBusConnection* connection) : connection_(connection) {}
    void deliverSignals();

    DBusConnection* connection_;
    SignalReceiver receiver_;
};

}  // namespace quillset::automation
