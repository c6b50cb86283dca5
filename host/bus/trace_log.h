// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QFile>
#include <QJsonValue>
#include <QString>
#include <QVariantList>

namespace orvanta {

// Appends one JSON line per call received, when a trace file was asked for.
class TraceLog {
public:
    explicit TraceLog(const QString& path);

    bool isOpen() const { return file_.isOpen(); }
    QString errorString() const { return file_.errorString(); }
    void record(const QString& object, const QString& member, const QVariantList& args,
                const QJsonValue& result, const QString& error);

    static QJsonValue toJson(const QVariant& value);

private:
    QFile file_;
};

}  // namespace orvanta
