// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <optional>

namespace quillset {

// A per-user store of text values addressed by section and key, under one application name.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The stored text, or none when the section or the key does not exist.
    virtual std::optional<QString> read(const QString& section, const QString& key) const = 0;
    // Creates the section as needed and sets or replaces the value; false when it could not be
    // written.
    virtual bool write(const QString& section, const QString& key, const QString& text) = 0;

    QString read(const QString& section, const QString& key, const QString& fallback) const
    {
        return read(section, key).value_or(fallback);
    }
};

}  // namespace quillset
