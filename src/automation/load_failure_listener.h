// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

namespace quillset::automation {

// Keeps the reasons the host gives, with its LoadFailed signal, for paths it could not load.
// The host sends the signal before the reply to the open call, so the reason is here by the
// time the null document is.
class LoadFailureListener : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Delivers a reason that has arrived but not yet been handed over, then takes it.
    QString takeReason(const QString& path);

public slots:
    void loadFailed(const QString& path, const QString& reason);

private:
    QHash<QString, QString> reasons_;
};

}  // namespace quillset::automation
