// SPDX-License-Identifier: Apache-2.0
#include "host_signals.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QEvent>

#include <utility>

namespace quillset::automation {

void HostSignals::deliverArrived()
{
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

QString HostSignals::takeReason(const QString& path)
{
    deliverArrived();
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
    reasons_.insert(path, reason);
}

void HostSignals::fileWritten(const QString& file)
{
    written_ << file;
}

void HostSignals::sheetWarnings(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (args.size() != 2 || args[0].metaType() != QMetaType::fromType<QDBusObjectPath>() ||
        args[1].metaType() != QMetaType::fromType<QStringList>()) {
        return;
    }
    // /Documents/N/Sheets/M belongs to /Documents/N.
    const QString document = args[0].value<QDBusObjectPath>().path().section(u'/', 0, 2);
    warnings_[document] += args[1].toStringList();
}

}  // namespace quillset::automation
