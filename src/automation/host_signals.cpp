// SPDX-License-Identifier: Apache-2.0
#include "host_signals.h"

#include <QCoreApplication>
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

void HostSignals::loadFailed(const QString& path, const QString& reason)
{
    reasons_.insert(path, reason);
}

void HostSignals::fileWritten(const QString& file)
{
    written_ << file;
}

}  // namespace quillset::automation
