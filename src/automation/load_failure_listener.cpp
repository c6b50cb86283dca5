// SPDX-License-Identifier: Apache-2.0
#include "load_failure_listener.h"

#include <QCoreApplication>
#include <QEvent>

namespace quillset::automation {

QString LoadFailureListener::takeReason(const QString& path)
{
    // Only this object's queued signal calls run here: nothing else of the program can.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return reasons_.take(path);
}

void LoadFailureListener::loadFailed(const QString& path, const QString& reason)
{
    reasons_.insert(path, reason);
}

}  // namespace quillset::automation
