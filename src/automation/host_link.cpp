// SPDX-License-Identifier: Apache-2.0
#include "host_link.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QHash>

#include <utility>

#include "automation/direct_connection.h"
#include "automation/host_signals.h"
#include "engine/host.h"

namespace quillset::automation {
namespace {

// Errors with which a host that is there turns one call down; every other error means the host
// cannot be reached.
bool isRefusal(QDBusError::ErrorType type)
{
    switch (type) {
        case QDBusError::Other:
        case QDBusError::Failed:
        case QDBusError::InvalidArgs:
        case QDBusError::UnknownMethod:
        case QDBusError::UnknownObject:
        case QDBusError::UnknownInterface:
        case QDBusError::NotSupported:
        case QDBusError::InvalidSignature:
        case QDBusError::AccessDenied:
            return true;
        default:
            return false;
    }
}

}  // namespace

HostLink::HostLink(QDBusConnection bus, QString owner, HostWaits waits)
    : bus_(std::move(bus)),
      owner_(std::move(owner)),
      waits_(waits),
      watcher_(std::make_unique<QDBusServiceWatcher>(owner_, bus_,
                                                     QDBusServiceWatcher::WatchForUnregistration)),
      signals_(std::make_unique<HostSignals>())
{
    // Whenever the event loop runs, a host that went away is noticed before the next call.
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered, watcher_.get(),
                     [this] { gone_ = true; });
    signals_->listenOn(bus_, owner_);
}

QString HostLink::takeLoadFailure(const QString& path)
{
    return signals_->takeReason(path);
}

QStringList HostLink::takeSheetWarnings(const QString& documentPath)
{
    return signals_->takeSheetWarnings(documentPath);
}

QStringList HostLink::takeWrittenFiles()
{
    return signals_->takeWrittenFiles();
}

QString activityOf(const QString& member)
{
    static const QHash<QString, QString> activities{
        {QStringLiteral("DateCode"), QStringLiteral("asking for its version")},
        {QStringLiteral("PeerAddress"), QStringLiteral("connecting to it")},
        {QStringLiteral("OpenDoc"), QStringLiteral("opening the drawing")},
        {QStringLiteral("OpenDocSilent"), QStringLiteral("opening the drawing")},
        {QStringLiteral("ActivePrinter"), QStringLiteral("choosing the printer")},
        {QStringLiteral("SetPdfFolder"), QStringLiteral("choosing the PDF folder")},
        {QStringLiteral("SetDrawingUnits"), QStringLiteral("choosing the drawings' units")},
        {QStringLiteral("SetPdfReplace"), QStringLiteral("choosing how PDF files are named")},
        {QStringLiteral("SetPlotStamp"), QStringLiteral("choosing the plot stamp")},
        {QStringLiteral("PdfFolder"), QStringLiteral("naming the PDF folder")},
        {QStringLiteral("GetTitle"), QStringLiteral("reading the drawing's name")},
        {QStringLiteral("GetType"), QStringLiteral("reading the drawing's kind")},
        {QStringLiteral("GetCurrentSheet"), QStringLiteral("finding the sheet")},
        {QStringLiteral("SheetNext"), QStringLiteral("turning to the next sheet")},
        {QStringLiteral("SheetPrevious"), QStringLiteral("turning to the sheet before")},
        {QStringLiteral("PrintSetup"), QStringLiteral("setting the paper")},
        {QStringLiteral("PrintOut2"), QStringLiteral("printing the sheet")},
        {QStringLiteral("QuitDoc"), QStringLiteral("closing the drawing")},
        {QStringLiteral("GetName"), QStringLiteral("reading the sheet's name")},
        {QStringLiteral("GetProperties"), QStringLiteral("reading the sheet's size")},
    };
    return activities.value(member, QStringLiteral("working"));
}

HostLink::~HostLink()
{
    if (direct_) {
        QDBusConnection::disconnectFromPeer(directName_);
    }
}

void HostLink::connectDirectly(const QString& member, int timeoutMs)
{
    const QString peerAddress = QStringLiteral("PeerAddress");
    const QDBusMessage told =
        replyTo(QStringLiteral("/Application"), QStringLiteral("Orvanta.Application"), peerAddress,
                {}, timeoutMs);
    if (told.type() == QDBusMessage::ErrorMessage &&
        QDBusError(told).type() == QDBusError::NoReply) {
        // A host that does not answer in time would not have answered the call either; it is
        // asked again with the next one.
        understood(told, member, timeoutMs);
    }
    directAsked_ = true;
    QString address;
    try {
        address = understood(told, peerAddress, timeoutMs).arguments().value(0).toString();
    } catch (const HostRefused&) {
        return;  // a host that takes no direct connections is called on the bus
    }
    if (waits_ == HostWaits::Blocked) {
        blocking_ = DirectConnection::open(address);
        if (blocking_) {
            // The host sends a direct caller's signals on its connection, ahead of the reply.
            blocking_->setSignalReceiver(
                [this](const QDBusMessage& signal) { signals_->receive(signal); });
        }
        return;
    }
    directName_ = QStringLiteral("quillset-host-%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
    QDBusConnection direct = QDBusConnection::connectToPeer(address, directName_);
    if (!direct.isConnected()) {
        QDBusConnection::disconnectFromPeer(directName_);
        return;
    }
    // The host sends a direct caller's signals on its connection.
    signals_->listenOn(direct, QString());
    direct_ = direct;
}

QDBusMessage HostLink::call(const QString& path, const QString& interface, const QString& member,
                            const QVariantList& args, int timeoutMs)
{
    if (gone_) {
        throw HostGone("Orvanta has gone away");
    }
    if (!directAsked_) {
        connectDirectly(member, timeoutMs);
    }
    return understood(replyTo(path, interface, member, args, timeoutMs), member, timeoutMs);
}

QDBusMessage HostLink::replyTo(const QString& path, const QString& interface, const QString& member,
                               const QVariantList& args, int timeoutMs)
{
    if (blocking_) {
        return blocking_->call(path, interface, member, args, timeoutMs);
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(direct_ ? QString() : owner_, path, interface, member);
    message.setArguments(args);
    const QDBusPendingCall pending = (direct_ ? *direct_ : bus_).asyncCall(message, timeoutMs);
    QDBusPendingCallWatcher finished(pending);
    if (!pending.isFinished()) {
        // The windows keep painting while the host works; a print run keeps the user's input
        // away from them with its own filter. A host that leaves the bus ends the wait at once.
        QEventLoop loop;
        QObject::connect(&finished, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered, &loop,
                         &QEventLoop::quit);
        loop.exec();
    }
    if (!pending.isFinished()) {
        throw HostGone(
            QStringLiteral("Orvanta went away while %1").arg(activityOf(member)).toStdString());
    }
    return pending.reply();
}

QDBusMessage HostLink::understood(const QDBusMessage& reply, const QString& member, int timeoutMs)
{
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return reply;
    }
    const QDBusError error(reply);
    if (reply.type() == QDBusMessage::ErrorMessage && isRefusal(error.type())) {
        // The host's refusal says what is wrong in words of its own.
        const std::string refusal = error.message().toStdString();
        if (reply.errorName() == QLatin1String("Orvanta.Error.NotWritten")) {
            throw HostNotWritten(refusal);
        }
        throw HostRefused(refusal);
    }
    // A host still on the bus is alive, however long it takes: a busy host is not a dead one.
    // The bus, not one call's time limit, tells the two apart.
    if (error.type() == QDBusError::NoReply && (!blocking_ || blocking_->isConnected()) &&
        bus_.isConnected() && bus_.interface()->isServiceRegistered(owner_).value()) {
        throw HostRefused(QStringLiteral("Orvanta did not answer within %1 s while %2, though "
                                         "it is still running")
                              .arg(timeoutMs / 1000)
                              .arg(activityOf(member))
                              .toStdString());
    }
    // No reply, no owner, a disconnected bus, or a time-out: the host is not there any more.
    gone_ = true;
    throw HostGone(QStringLiteral("Orvanta went away while %1 (%2)")
                       .arg(activityOf(member), error.message())
                       .toStdString());
}

}  // namespace quillset::automation
