// SPDX-License-Identifier: Apache-2.0
#include "qsettings_store.h"

namespace quillset {
namespace {

QString keyPath(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

}  // namespace

QSettingsStore::QSettingsStore() : settings_(QStringLiteral("Quillset"), QStringLiteral("Quillset"))
{}

QSettingsStore::QSettingsStore(const QString& filePath)
    : settings_(filePath, QSettings::NativeFormat)
{}

std::optional<QString> QSettingsStore::read(const QString& section, const QString& key) const
{
    const QVariant value = settings_.value(keyPath(section, key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    // A value edited by hand with an unquoted comma reads back as a list.
    if (value.metaType() == QMetaType::fromType<QStringList>()) {
        return value.toStringList().join(QStringLiteral(", "));
    }
    return value.toString();
}

bool QSettingsStore::write(const QString& section, const QString& key, const QString& text)
{
    settings_.setValue(keyPath(section, key), text);
    settings_.sync();
    // A file that could not be parsed at start is rewritten by the first write; only a failure
    // to write counts here.
    return settings_.status() != QSettings::AccessError;
}

}  // namespace quillset
