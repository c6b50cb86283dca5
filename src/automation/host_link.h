// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

class QDBusServiceWatcher;

namespace quillset::automation {
class DirectConnection;
class HostSignals;
}  // namespace quillset::automation

namespace quillset::automation {

inline constexpr QLatin1StringView kHostServiceName("Orvanta.Application");
inline constexpr int kCallTimeoutMs = 25 * 1000;
inline constexpr int kPrintTimeoutMs = 300 * 1000;

// How a caller waits for the host's answers: with its event loop running, so that windows keep
// painting, or blocked, as a console run may.
enum class HostWaits { KeepingEventsFlowing, Blocked };

// What a call to the host does, in the user's words ("printing the sheet"), for messages that
// must say what failed without naming the interface.
QString activityOf(const QString& member);

// The connection to one running host, shared by every reference obtained from it. Calls go to
// the host's unique bus name, so a host that exits is never mistaken for a newer one; where the
// host tells an address for direct connections, they go there instead, to the same host without
// the bus daemon relaying every message.
class HostLink {
public:
    HostLink(QDBusConnection bus, QString owner, HostWaits waits = HostWaits::KeepingEventsFlowing);
    ~HostLink();

    // Sends a late-bound call and waits for its reply: in a local event loop, so that windows
    // keep painting, unless the caller waits blocked. Throws HostGone when the host cannot be
    // reached, leaves the bus or does not answer in time, and HostRefused when it answers with an
    // error.
    QDBusMessage call(const QString& path, const QString& interface, const QString& member,
                      const QVariantList& args = {}, int timeoutMs = kCallTimeoutMs);

    // Why the host could not load path, when it said so; empty otherwise.
    QString takeLoadFailure(const QString& path);
    // The PDF files the host wrote for this caller since they were last taken.
    QStringList takeWrittenFiles();
    // What the host said the sheets of this document left out when they printed, since this was
    // last taken.
    QStringList takeSheetWarnings(const QString& documentPath);

private:
    // Asks the host where to connect directly, within the time the first call may take, and
    // connects there; stays on the bus where the host names no address or the connection
    // fails. A host that does not answer in time fails that call, as it would have.
    void connectDirectly(const QString& member, int timeoutMs);
    // Sends the call and waits for its reply or error; throws HostGone only when the host left
    // the bus during the wait.
    QDBusMessage replyTo(const QString& path, const QString& interface, const QString& member,
                         const QVariantList& args, int timeoutMs);
    // The reply when it is one; else throws what the error means, as call() says.
    QDBusMessage understood(const QDBusMessage& reply, const QString& member, int timeoutMs);

    QDBusConnection bus_;
    std::optional<QDBusConnection> direct_;       // where the caller keeps events flowing
    std::unique_ptr<DirectConnection> blocking_;  // where the caller waits blocked
    QString directName_;
    bool directAsked_ = false;
    QString owner_;
    HostWaits waits_;
    bool gone_ = false;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    std::unique_ptr<HostSignals> signals_;
};

}  // namespace quillset::automation
