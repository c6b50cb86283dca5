// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <optional>

#include "engine/size_category.h"
#include "settings/settings_store.h"

namespace quillset {

// The printer, scale and paper text of every size category, as stored.
struct StoredSizeSettings {
    std::array<QString, kSizeCategoryCount> printers;
    std::array<QString, kSizeCategoryCount> scales;
    std::array<QString, kSizeCategoryCount> papers;  // empty: the size's usual paper
    // The unit of drawings that name none: "mm", "inch", or empty to let each drawing decide.
    QString units;
    // What a PDF set does where a file of its name exists: "replace" it, or anything else to
    // keep both.
    QString existingPdf;
    // How many copies of every page: a whole number from 1, as text.
    QString copies;
    // The plot stamp every page carries; empty for none.
    QString stamp;
};

// A count of copies as the settings and --copies write it: a whole number from 1 to
// kMaxCopies, blanks around it allowed; nothing for any other text.
std::optional<int> copiesFromText(const QString& text);

// The saved values of the size categories over a settings store. A write that fails is
// reported once per program run through the failure callback; the caller keeps its values.
class SizeSettings {
public:
    using FailureReporter = std::function<void(const QString& message)>;

    SizeSettings(SettingsStore& store, FailureReporter reportFailure);

    // Reads every value: the printers first, then the scales, then the papers, then the units.
    StoredSizeSettings read();
    // Write the whole current text; an index outside 0..5 writes nothing.
    void SaveScaleSetting(int index, const QString& text);
    void SavePrinterSetting(int index, const QString& text);
    void SavePaperSetting(int index, const QString& text);
    void SaveUnitsSetting(const QString& text);
    void SaveExistingPdfSetting(const QString& text);
    void SaveCopiesSetting(const QString& text);
    void SaveStampSetting(const QString& text);

private:
    void save(int index, const QString& key, const QString& text);
    void write(const QString& section, const QString& key, const QString& text);

    SettingsStore& store_;
    FailureReporter reportFailure_;
    bool failureReported_ = false;
};

}  // namespace quillset
