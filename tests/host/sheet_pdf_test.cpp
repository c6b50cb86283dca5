// SPDX-License-Identifier: Apache-2.0
// The host's own sheets printed through cairo and pango: every word stays text and stands where
// its glyphs are drawn, in any script, fonts embedded as subsets; what a page may hold is bounded.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "formats/format_registry.h"
#include "formats/own/own_painter.h"
#include "formats/sheet_page.h"
#include "host/pdf_rendering.h"
#include "model/drawing.h"
#include "model/paper.h"

namespace {

using namespace orvanta;
using orvanta::testing::runTool;
using orvanta::testing::WordBox;
using orvanta::testing::wordBoxes;

const PageSetup kLetterLandscape{PaperCode::Letter, OrientationCode::Landscape, 0.0};

bool writeWithHost(const QString& path, const Sheet& sheet, const QString& title,
                   const PageSetup& setup, QString* why = nullptr)
{
    QFile file(path);
    QString failure;
    const bool written =
        file.open(QIODevice::WriteOnly) && writePdfPage(file, sheet, title, setup, &failure);
    if (why != nullptr) {
        *why = failure;
    }
    return written;
}

// The share of a box's columns, at dpi, in which the rendered page has ink.
double inkedColumns(const QImage& page, const QRectF& boxPt, double dpi)
{
    const double scale = dpi / 72.0;
    const int left = static_cast<int>(boxPt.left() * scale);
    const int right = static_cast<int>(boxPt.right() * scale);
    const int top = static_cast<int>(boxPt.top() * scale);
    const int bottom = static_cast<int>(boxPt.bottom() * scale);
    int inked = 0;
    for (int x = left; x <= right; ++x) {
        for (int y = top; y <= bottom; ++y) {
            if (page.valid(x, y) && qGray(page.pixel(x, y)) < 128) {
                ++inked;
                break;
            }
        }
    }
    return right > left ? double(inked) / (right - left + 1) : 0.0;
}

TEST(SheetPdfTest, EveryWordIsTextStandingOverItsGlyphsInAnyScript)
{
    Sheet sheet{
        QStringLiteral("Лист №1"), SheetSizeCode::AnsiALandscape, QSizeF(279.4, 215.9), {}, {}};
    // A long kerned line (AV, To, Wa pairs), a right-to-left line and a Cyrillic one.
    const QString kerned = QStringLiteral(
        "AVATAR Wave To Yacht VAWATA AVOW Toyota WAVE LAYOUT TAVERN AVA To Wa Ye Yo");
    const QString hebrew = QStringLiteral("תוכנית קומה שנייה");
    const QString cyrillic = QStringLiteral("Чертёж: деталь 7 · Ø12");
    sheet.items = {TextItem{QPointF(20, 40), kerned}, TextItem{QPointF(20, 70), hebrew},
                   TextItem{QPointF(20, 100), cyrillic}};

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    ASSERT_TRUE(writeWithHost(path, sheet, QStringLiteral("детали.drw"), kLetterLandscape));

    // In reading order, right-to-left included; the tool may split a word where a narrow glyph
    // leaves a gap and marks the direction, so spaces and marks are set aside.
    const auto letters = [](QString text) {
        return text.remove(QRegularExpression(QStringLiteral("[\\s\\x{202A}-\\x{202E}]")));
    };
    const QString extracted = runTool(QStringLiteral("pdftotext"), {path, "-"});
    const QString text = letters(extracted);
    for (const QString& line : {kerned, hebrew, cyrillic, QStringLiteral("Sheet: Лист №1"),
                                QStringLiteral("детали.drw")}) {
        EXPECT_TRUE(text.contains(letters(line))) << line.toStdString();
    }
    // Every word comes out whole: no letter stands apart from the rest of its word.
    const QStringList found =
        QString(extracted)
            .remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")))
            .split(QRegularExpression(QStringLiteral("\\s+")));
    for (const QString& line : {kerned, hebrew, cyrillic}) {
        for (const QString& word : line.split(u' ')) {
            EXPECT_TRUE(found.contains(word))
                << word.toStdString() << " in " << extracted.toStdString();
        }
    }
    // Each word's box lies over ink: the selectable text ends where the drawn glyphs end.
    const double dpi = 150;
    const QImage page = orvanta::testing::renderFirstPage(path, static_cast<int>(dpi));
    const QList<WordBox> words = wordBoxes(path);
    ASSERT_GE(words.size(), 20);
    for (const WordBox& word : words) {
        // A narrow letter or a dot inks only part of its box, but never none of it.
        EXPECT_GT(inkedColumns(page, word.box, dpi), word.word.size() >= 3 ? 0.6 : 0.0)
            << word.word.toStdString();
    }
    // The kerned line's last word ends over ink too, not millimetres past it.
    const auto last = std::find_if(words.crbegin(), words.crend(),
                                   [](const WordBox& w) { return w.word == u"Yo"; });
    ASSERT_NE(last, words.crend());
    EXPECT_GT(inkedColumns(page, last->box.adjusted(last->box.width() * 0.7, 0, 0, 0), dpi), 0.5);

    // Fonts are embedded subsets, no picture anywhere.
    const QString fonts = runTool(QStringLiteral("pdffonts"), {path});
    EXPECT_TRUE(fonts.contains(QStringLiteral("yes yes"))) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(QStringLiteral("Type 3"))) << fonts.toStdString();
    EXPECT_EQ(runTool(QStringLiteral("pdfimages"), {"-list", path}).count('\n'), 2);
}

TEST(SheetPdfTest, TheSamplesPrintTheirFramesTitleBlocksAndWords)
{
    QTemporaryDir dir;
    const struct {
        QString file;
        PageSetup setup;
    } cases[] = {
        {"mounting-bracket.DRW", {PaperCode::Letter, OrientationCode::Portrait, 0.0}},
        {"harbour-offices.orvdrw", {PaperCode::Size11x17, OrientationCode::Landscape, 0.0}},
        {"gear-part.orvdrw", {PaperCode::Letter, OrientationCode::Landscape, 0.5}},
    };
    for (const auto& c : cases) {
        const DrawingLoad load = loadDrawing(QStringLiteral(QUILLSET_EXAMPLES_DIR "/") + c.file);
        ASSERT_TRUE(load.drawing) << c.file.toStdString();
        for (const Sheet& sheet : load.drawing->sheets) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.file, sheet.name).toStdString());
            const QString path = dir.filePath(QStringLiteral("page.pdf"));
            ASSERT_TRUE(writeWithHost(path, sheet, c.file, c.setup));
            const QString words = runTool(QStringLiteral("pdftotext"), {path, "-"}).simplified();
            EXPECT_TRUE(words.contains(c.file));
            EXPECT_TRUE(words.contains(QStringLiteral("Sheet: ") + sheet.name));
            for (const DrawingItem& item : sheet.items) {
                if (const auto* text = std::get_if<TextItem>(&item)) {
                    EXPECT_TRUE(words.contains(text->words.simplified()))
                        << text->words.toStdString();
                }
            }
            EXPECT_TRUE(runTool(QStringLiteral("qpdf"), {"--check", path})
                            .contains(QStringLiteral("No syntax or stream encoding errors")));
            // Its content is compressed: no drawing operator stands in the file as text.
            QFile raw(path);
            ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
            EXPECT_FALSE(QString::fromLatin1(raw.readAll())
                             .contains(QRegularExpression(QStringLiteral(" Tf\\s|\\sBT\\s"))));
            // Fitted, the sheet's frame is drawn: ink near the middle of the page's left edge.
            if (c.setup.scale == 0.0) {
                const QImage page = orvanta::testing::renderFirstPage(path, 20);
                int inked = 0;
                for (int x = 0; x < page.width() / 8; ++x) {
                    inked += qGray(page.pixel(x, page.height() / 2)) < 160;
                }
                EXPECT_GE(inked, 1);
            }
        }
    }
}

TEST(SheetPdfTest, APageOverItsBoundsIsRefusedWithTheReason)
{
    Sheet sheet{QStringLiteral("S"), SheetSizeCode::AnsiALandscape, QSizeF(279.4, 215.9), {}, {}};
    sheet.items.append(TextItem{QPointF(20, 40), QString(1000000, u'x')});
    QTemporaryDir dir;
    QString why;
    EXPECT_FALSE(writeWithHost(dir.filePath("long.pdf"), sheet, "t", kLetterLandscape, &why));
    EXPECT_EQ(why,
              "sheet \"S\" has a text of 1000000 characters, more than the 10000 one text "
              "may hold");

    sheet.items.clear();
    for (int i = 0; i < 30; ++i) {
        sheet.items.append(TextItem{QPointF(20, 40), QString(9000, u'x')});
    }
    EXPECT_FALSE(writeWithHost(dir.filePath("many.pdf"), sheet, "t", kLetterLandscape, &why));
    EXPECT_EQ(why,
              "sheet \"S\" has texts of 270000 characters in all, more than the 200000 a "
              "page may hold");

    // Printed under a tenth of a millimetre, a sheet would be an empty page.
    sheet.items.clear();
    EXPECT_FALSE(writeWithHost(dir.filePath("tiny.pdf"), sheet, "t",
                               {PaperCode::Letter, OrientationCode::Landscape, 1e-4}, &why));
    EXPECT_TRUE(why.contains("less than the 0.1 mm")) << why.toStdString();
}

}  // namespace
