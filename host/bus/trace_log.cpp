// SPDX-License-Identifier: Apache-2.0
#include "trace_log.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvanta {

// With an empty path no file is opened, so isOpen stays false and record writes nothing.
TraceLog::TraceLog(const QString& path) : file_(path)
{
    if (!path.isEmpty()) {
        file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
}

// Turns D-Bus values into JSON by type, recursing into variants and lists; anything else goes
// through QJsonValue::fromVariant.
QJsonValue TraceLog::toJson(const QVariant& value)
{
    if (value.canConvert<QDBusObjectPath>() &&
        value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        return toJson(value.value<QDBusVariant>().variant());
    }
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        QJsonArray array;
        for (const QVariant& element : value.toList()) {
            array.append(toJson(element));
        }
        return array;
    }
    // A QDBusArgument still holding marshalled data is not unpacked; only its signature is
    // written, in angle brackets.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        return QStringLiteral("<%1>").arg(value.value<QDBusArgument>().currentSignature());
    }
    return QJsonValue::fromVariant(value);
}

void TraceLog::record(const QString& object, const QString& member, const QVariantList& args,
                      const QJsonValue& result, const QString& error)
{
    // Covers both no trace requested and a file that failed to open.
    if (!file_.isOpen()) {
        return;
    }
    QJsonArray jsonArgs;
    for (const QVariant& arg : args) {
        jsonArgs.append(toJson(arg));
    }
    QJsonObject line{{QStringLiteral("object"), object},
                     {QStringLiteral("member"), member},
                     {QStringLiteral("args"), jsonArgs}};
    // A line carries either result or error, never both; a non-empty error hides any result.
    if (error.isEmpty()) {
        line.insert(QStringLiteral("result"), result);
    } else {
        line.insert(QStringLiteral("error"), error);
    }
    // One compact JSON object per line, flushed each time so every call is in the file as soon as
    // it is recorded.
    file_.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    file_.flush();
}

}  // namespace orvanta
