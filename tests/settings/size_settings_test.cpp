// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "settings/qsettings_store.h"
#include "settings/size_settings.h"

namespace quillset {
namespace {

// Each test gets its own temporary folder for the store file, and every message SizeSettings
// reports is collected in failures. Tests can then check both what reached the file and whether
// anything was reported.
class SizeSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QStringList failures;

    QString storePath() const { return dir.filePath("Quillset.conf"); }

    // The reporter lambda captures this and appends to failures, so a SizeSettings made here must
    // not outlive the fixture.
    SizeSettings settingsOver(SettingsStore& store)
    {
        return SizeSettings(store, [this](const QString& message) { failures << message; });
    }

    // Reads the store file as it stands on disk, so a test can compare the exact text written. The
    // result of open is ignored, so a file that does not exist reads as empty.
    QString fileText() const
    {
        QFile file(storePath());
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
};

TEST_F(SizeSettingsTest, FirstRunReadsTheDefaults)
{
    QSettingsStore store(storePath());
    const StoredSizeSettings stored = settingsOver(store).read();
    // With nothing stored, each category reads an empty printer and the scale "0.0".
    for (int i = 0; i < kSizeCategoryCount; ++i) {
        EXPECT_EQ(stored.printers[i], "");
        EXPECT_EQ(stored.scales[i], "0.0");
    }
}

TEST_F(SizeSettingsTest, OnlyAMissingValueTakesTheDefault)
{
    {
        // The inner block ends this store before a fresh one is opened over the same file, so the
        // values are read back through a new store.
        QSettingsStore store(storePath());
        SizeSettings settings = settingsOver(store);
        settings.SaveScaleSetting(0, "");
        settings.SaveScaleSetting(2, "1.5");
        settings.SavePrinterSetting(4, "Printer That Was Removed");
    }
    QSettingsStore store(storePath());
    const StoredSizeSettings stored = settingsOver(store).read();
    // An empty scale that was saved stays empty; only category 1, never written, falls back to
    // "0.0".
    EXPECT_EQ(stored.scales[0], "");
    EXPECT_EQ(stored.scales[1], "0.0");
    EXPECT_EQ(stored.scales[2], "1.5");
    EXPECT_EQ(stored.printers[4], "Printer That Was Removed");
}

TEST_F(SizeSettingsTest, WritesUnderTheExactSectionAndKeyNames)
{
    QSettingsStore store(storePath());
    SizeSettings settings = settingsOver(store);
    settings.SaveScaleSetting(3, "2");
    // Category 3 is section DSizeSheets, and a store holding one value is exactly this text.
    EXPECT_EQ(fileText(), "[DSizeSheets]\nScale=2\n");

    // Section names in category order, indexed the same way as the loop below.
    const char* sections[] = {"ASizeSheets", "BSizeSheets", "CSizeSheets",
                              "DSizeSheets", "ESizeSheets", "AllOtherSheets"};
    for (int i = 0; i < kSizeCategoryCount; ++i) {
        settings.SavePrinterSetting(i, QString("P%1").arg(i));
        EXPECT_TRUE(fileText().contains(QString("[%1]").arg(sections[i]))) << sections[i];
        EXPECT_TRUE(fileText().contains(QString("Printer=P%1").arg(i))) << sections[i];
    }
    settings.SavePaperSetting(4, "own");
    EXPECT_TRUE(fileText().contains("[ESizeSheets]\nPaper=own\n")) << fileText().toStdString();
    // A second SizeSettings over the same store reads the paper back.
    EXPECT_EQ(settingsOver(store).read().papers[4], "own");
}

TEST_F(SizeSettingsTest, IndexOutsideTheCategoriesWritesNothing)
{
    QSettingsStore store(storePath());
    SizeSettings settings = settingsOver(store);
    // Both indexes lie outside the categories, so not even the store file is created.
    settings.SaveScaleSetting(-1, "9");
    settings.SavePrinterSetting(6, "P");
    EXPECT_FALSE(QFile::exists(storePath()));
}

TEST_F(SizeSettingsTest, AwkwardTextsReadBackUnchanged)
{
    // Each text holds something a settings file treats specially: separators, quotes, escapes,
    // section and comment markers, a line break, leading spaces, or 100000 characters. Each must
    // come back unchanged.
    const QString texts[] = {
        "a=b",         "x;y",         "\"quoted\"",     "Plotter, 2nd floor",
        "  spaced  ",  "back\\slash", "@Variant(x)",    "Ünïcødé ✓",
        "line\nbreak", "[Section]",   "#not a comment", QString(100000, 'w'),
    };
    {
        QSettingsStore store(storePath());
        SizeSettings settings = settingsOver(store);
        for (const QString& text : texts) {
            settings.SavePrinterSetting(1, text);
            // A new reader for each text checks what reached the file, not what the writer holds.
            QSettingsStore reader(storePath());
            EXPECT_EQ(settingsOver(reader).read().printers[1], text);
        }
    }
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(SizeSettingsTest, UnwritableStoreIsReportedOnceAndTheValuesStay)
{
    // A plain file where the store's folder should be makes the store path unwritable.
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettingsStore store(dir.filePath("not-a-folder/Quillset.conf"));
    SizeSettings settings = settingsOver(store);
    settings.SaveScaleSetting(0, "1.5");
    settings.SavePrinterSetting(1, "P");
    // Two failing saves give a single report.
    EXPECT_EQ(failures.size(), 1);
    // The values saved in this session are still read back from the store.
    EXPECT_EQ(settings.read().scales[0], "1.5");
}

TEST_F(SizeSettingsTest, UnreadableStoreFileStillStarts)
{
    QFile garbage(storePath());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // Bytes that are not valid settings text, including a zero byte; the explicit length of 32
    // keeps the bytes after that zero.
    garbage.write(QByteArray("\x00\xff[[[=\x01\n=\n[ASizeSheets\nScale", 32));
    garbage.close();
    QSettingsStore store(storePath());
    SizeSettings settings = settingsOver(store);
    settings.read();
    // Writing over the unreadable file still succeeds and nothing is reported.
    settings.SaveScaleSetting(5, "3");
    QSettingsStore reader(storePath());
    EXPECT_EQ(settingsOver(reader).read().scales[5], "3");
    EXPECT_TRUE(failures.isEmpty());
}

}  // namespace
}  // namespace quillset
