// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QSettings>

#include "settings/settings_store.h"

namespace quillset {

// The settings store in QSettings' native format: on Linux ~/.config/Quillset/Quillset.conf,
// one group per section. Every write is synced and checked.
class QSettingsStore : public SettingsStore {
public:
    // The user's own store for organisation and application Quillset.
    QSettingsStore();
    // A store in this file, for tests.
    explicit QSettingsStore(const QString& filePath);

    std::optional<QString> read(const QString& section, const QString& key) const override;
    bool write(const QString& section, const QString& key, const QString& text) override;

    QString fileName() const { return settings_.fileName(); }

private:
    QSettings settings_;
};

}  // namespace quillset
