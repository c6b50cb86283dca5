// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QMap>
#include <QPair>
#include <QStringList>

#include "settings/settings_store.h"

namespace quillset::fakes {

// An in-memory settings store that records every write, in order.
class MemorySettingsStore : public SettingsStore {
public:
    // Stored values are keyed by the pair (section, key).
    QMap<QPair<QString, QString>, QString> values;
    // Every write attempt is logged here in call order, including attempts refused while
    // failWrites is set.
    QStringList writes;  // "Section/Key=text"
    bool failWrites = false;

    std::optional<QString> read(const QString& section, const QString& key) const override
    {
        const auto found = values.find({section, key});
        if (found == values.end()) {
            return std::nullopt;
        }
        return *found;
    }

    bool write(const QString& section, const QString& key, const QString& text) override
    {
        writes << section + '/' + key + '=' + text;
        // While failWrites is set, a write is logged but values is left as it was, and false is
        // returned.
        if (failWrites) {
            return false;
        }
        values[{section, key}] = text;
        return true;
    }
};

}  // namespace quillset::fakes
