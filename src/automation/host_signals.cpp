// SPDX-License-Identifier: Apache-2.0
#include "host_signals.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QEvent>

#include <utility>

namespace quillset::automation {

// Registers one match per signal for /Application on Orvanta.Application, each routed to the slot
// named after it. SheetWarnings goes to a slot taking the whole message, so its argument types are
// checked there instead of by signature.
void HostSignals::listenOn(QDBusConnection& connection, const QString& sender)
{
    for (const auto& [signal, slot] :
         {std::pair{"LoadFailed", SLOT(loadFailed(QString, QString))},
          std::pair{"FileWritten", SLOT(fileWritten(QString))},
          std::pair{"SheetWarnings", SLOT(sheetWarnings(QDBusMessage))}}) {
        connection.connect(sender, QStringLiteral("/Application"),
                           QStringLiteral("Orvanta.Application"), QLatin1String(signal), this,
                           slot);
    }
}

// Serves signals read straight off a direct connection by dispatching on the member name and
// calling the slot at once, with no queue. LoadFailed needs exactly two arguments and FileWritten
// exactly one; anything else is dropped.
void HostSignals::receive(const QDBusMessage& signal)
{
    const QVariantList args = signal.arguments();
    if (signal.member() == QLatin1String("LoadFailed") && args.size() == 2) {
        loadFailed(args[0].toString(), args[1].toString());
    } else if (signal.member() == QLatin1String("FileWritten") && args.size() == 1) {
        fileWritten(args[0].toString());
    } else if (signal.member() == QLatin1String("SheetWarnings")) {
        sheetWarnings(signal);
    }
}

void HostSignals::deliverArrived()
{
    // Runs slot calls queued for this object before a take reads its store, so signals that came
    // ahead of a reply are counted.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

QString HostSignals::takeReason(const QString& path)
{
    deliverArrived();
    // take removes the entry, so a second ask for the same path yields an empty string.
    return reasons_.take(path);
}

QStringList HostSignals::takeWrittenFiles()
{
    deliverArrived();
    return std::exchange(written_, {});
}

QStringList HostSignals::takeSheetWarnings(const QString& documentPath)
{
    deliverArrived();
    return warnings_.take(documentPath);
}

void HostSignals::loadFailed(const QString& path, const QString& reason)
{
    // A later reason for the same path replaces the earlier one.
    reasons_.insert(path, reason);
}

void HostSignals::fileWritten(const QString& file)
{
    written_ << file;
}

void HostSignals::sheetWarnings(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    // Messages of any other shape are ignored rather than stored.
    if (args.size() != 2 || args[0].metaType() != QMetaType::fromType<QDBusObjectPath>() ||
        args[1].metaType() != QMetaType::fromType<QStringList>()) {
        return;
    }
    // /Documents/N/Sheets/M belongs to /Documents/N.
    const QString document = args[0].value<QDBusObjectPath>().path().section(u'/', 0, 2);
    // section(u'/', 0, 2) of "/Documents/3/Sheets/2" keeps sections "", "Documents" and "3",
    // giving "/Documents/3". Warnings from several sheets accumulate in arrival order.
    warnings_[document] += args[1].toStringList();
}

}  // namespace quillset::automation
