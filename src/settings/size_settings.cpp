// SPDX-License-Identifier: Apache-2.0
#include "size_settings.h"

#include "engine/print_run.h"

namespace quillset {
namespace {

// Each size category keeps its printer, scale and paper in its own section; units, PDF handling,
// copies and stamp live in shared sections.
constexpr QLatin1StringView kPrinterKey("Printer");
constexpr QLatin1StringView kScaleKey("Scale");
constexpr QLatin1StringView kPaperKey("Paper");
// The scale returned when a category has none stored.
constexpr QLatin1StringView kDefaultScale("0.0");
constexpr QLatin1StringView kDrawingsSection("Drawings");
constexpr QLatin1StringView kUnitsKey("Units");
constexpr QLatin1StringView kPdfSection("PdfPrinters");
constexpr QLatin1StringView kExistingKey("Existing");
constexpr QLatin1StringView kPrintingSection("Printing");
constexpr QLatin1StringView kCopiesKey("Copies");
constexpr QLatin1StringView kStampKey("Stamp");

// The category table gives a string_view, so it is converted using its explicit length rather than
// a terminator.
QString sectionOf(SizeCategory category)
{
    const std::string_view section = sizeCategoryInfo(category).section;
    return QString::fromLatin1(section.data(), static_cast<qsizetype>(section.size()));
}

}  // namespace

SizeSettings::SizeSettings(SettingsStore& store, FailureReporter reportFailure)
    : store_(store), reportFailure_(std::move(reportFailure))
{}

// The trimmed text must convert as a whole number within range: " 3 " gives 3, while "0", "2.5"
// and any number above kMaxCopies give nothing.
std::optional<int> copiesFromText(const QString& text)
{
    bool whole = false;
    const int copies = text.trimmed().toInt(&whole);
    return whole && copies >= 1 && copies <= kMaxCopies ? std::optional(copies) : std::nullopt;
}

// A missing value reads as empty text, except the scales, which read kDefaultScale, and the
// copies, which read "1".
StoredSizeSettings SizeSettings::read()
{
    StoredSizeSettings stored;
    for (const SizeCategoryInfo& info : kSizeCategories) {
        stored.printers[toIndex(info.category)] =
            store_.read(sectionOf(info.category), kPrinterKey, {});
    }
    for (const SizeCategoryInfo& info : kSizeCategories) {
        stored.scales[toIndex(info.category)] =
            store_.read(sectionOf(info.category), kScaleKey, kDefaultScale);
    }
    for (const SizeCategoryInfo& info : kSizeCategories) {
        stored.papers[toIndex(info.category)] =
            store_.read(sectionOf(info.category), kPaperKey, {});
    }
    stored.units = store_.read(kDrawingsSection, kUnitsKey, {});
    stored.existingPdf = store_.read(kPdfSection, kExistingKey, {});
    stored.copies = store_.read(kPrintingSection, kCopiesKey, QStringLiteral("1"));
    stored.stamp = store_.read(kPrintingSection, kStampKey, {});
    return stored;
}

// The per-category Save methods go through save, which needs the row index; the shared ones call
// write directly.
void SizeSettings::SaveScaleSetting(int index, const QString& text)
{
    save(index, kScaleKey, text);
}

void SizeSettings::SavePrinterSetting(int index, const QString& text)
{
    save(index, kPrinterKey, text);
}

void SizeSettings::SavePaperSetting(int index, const QString& text)
{
    save(index, kPaperKey, text);
}

void SizeSettings::SaveUnitsSetting(const QString& text)
{
    write(kDrawingsSection, kUnitsKey, text);
}

void SizeSettings::SaveExistingPdfSetting(const QString& text)
{
    write(kPdfSection, kExistingKey, text);
}

void SizeSettings::SaveStampSetting(const QString& text)
{
    write(kPrintingSection, kStampKey, text);
}

void SizeSettings::SaveCopiesSetting(const QString& text)
{
    write(kPrintingSection, kCopiesKey, text);
}

void SizeSettings::save(int index, const QString& key, const QString& text)
{
    // An index that maps to no category writes nothing and reports nothing.
    if (const std::optional<SizeCategory> category = sizeCategoryFromIndex(index)) {
        write(sectionOf(*category), key, text);
    }
}

void SizeSettings::write(const QString& section, const QString& key, const QString& text)
{
    // The flag is never reset, so only the first failed write in this object's life is reported; a
    // later failure after a successful write stays silent.
    if (!store_.write(section, key, text) && !failureReported_) {
        // Set even when no reporter was given, so none is ever called afterwards.
        failureReported_ = true;
        if (reportFailure_) {
            reportFailure_(QStringLiteral(
                "Quillset cannot save its print settings, so changes will be lost when it "
                "ends. Check that the settings folder can be written."));
        }
    }
}

}  // namespace quillset
