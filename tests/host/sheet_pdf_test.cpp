// SPDX-License-Identifier: Apache-2.0
// The host's own PDF pages: they look like the same sheet drawn by Qt's general PDF writer,
// keep their words as text, and leave to that writer what they cannot express.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "drawing.h"
#include "host/pdf_rendering.h"
#include "page_writer.h"
#include "paper.h"
#include "pdf_sheet_device.h"
#include "sheet_painter.h"

namespace {

using namespace orvanta;
using orvanta::testing::runTool;

// The share of pixels of a that clearly differ from every pixel around the same place in b.
double differingShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull()) {
        return 1.0;
    }
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int gray = qGray(a.pixel(x, y));
            differing += !orvanta::testing::anyNear(
                b, {x, y}, [gray](int near) { return std::abs(gray - near) <= 96; });
        }
    }
    return static_cast<double>(differing) / (a.width() * a.height());
}

QImage render(const QString& pdf)
{
    return orvanta::testing::renderFirstPage(pdf, 30);
}

// The sheet as Qt's general PDF writer draws it: the reference for how a page looks.
void writeWithQPdfWriter(const QString& path, const Sheet& sheet, const QString& title,
                         const PageSetup& setup)
{
    QPdfWriter writer(path);
    writer.setPageLayout(QPageLayout(*pageSizeForPaperCode(setup.paperCode),
                                     *pageOrientation(setup.orientationCode),
                                     QMarginsF(10, 10, 10, 10), QPageLayout::Point));
    const double dotsPerMm = writer.resolution() / 25.4;
    const QRectF target(QPointF(0, 0),
                        writer.pageLayout().paintRectPixels(writer.resolution()).size());
    QString why;
    const auto placement = placeSheet(target, dotsPerMm, sheet.sizeMm, setup.scale, &why);
    QPainter painter(&writer);
    paintSheet(painter, target, *placement, dotsPerMm, sheet, title, &why);
}

bool writeWithHost(const QString& path, const Sheet& sheet, const QString& title,
                   const PageSetup& setup)
{
    QFile file(path);
    QString why;
    return file.open(QIODevice::WriteOnly) && writePdfPage(file, sheet, title, setup, &why);
}

TEST(SheetPdfTest, PagesLookLikeQtsAndKeepTheirWordsAsText)
{
    QTemporaryDir dir;
    struct Case {
        QString file;
        PageSetup setup;
    };
    const QList<Case> cases = {
        {"mounting-bracket.DRW", {PaperCode::Letter, OrientationCode::Portrait, 0.0}},
        {"harbour-offices.orvdrw", {PaperCode::Size11x17, OrientationCode::Landscape, 0.0}},
        {"gear-part.orvdrw", {PaperCode::Letter, OrientationCode::Landscape, 0.5}},
    };
    for (const Case& c : cases) {
        const DrawingLoad load = loadDrawing(QStringLiteral(QUILLSET_EXAMPLES_DIR "/") + c.file);
        ASSERT_TRUE(load.drawing) << c.file.toStdString();
        for (const Sheet& sheet : load.drawing->sheets) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.file, sheet.name).toStdString());
            const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
            const QString qts = dir.filePath(QStringLiteral("qts.pdf"));
            ASSERT_TRUE(writeWithHost(ours, sheet, c.file, c.setup));
            writeWithQPdfWriter(qts, sheet, c.file, c.setup);

            const QImage ourPage = render(ours);
            const QImage qtsPage = render(qts);
            EXPECT_LT(differingShare(ourPage, qtsPage), 0.0005);
            EXPECT_LT(differingShare(qtsPage, ourPage), 0.0005);
            // Runs of spaces are one space in extracted text, in both writers' pages.
            const QString words = runTool(QStringLiteral("pdftotext"), {ours, "-"}).simplified();
            EXPECT_TRUE(words.contains(c.file));
            EXPECT_TRUE(words.contains(QStringLiteral("Sheet: ") + sheet.name));
            for (const DrawingItem& item : sheet.items) {
                if (const auto* text = std::get_if<TextItem>(&item)) {
                    EXPECT_TRUE(words.contains(text->words.simplified()))
                        << text->words.toStdString();
                }
            }
            // Vectors and text only: no picture of the page.
            EXPECT_EQ(runTool(QStringLiteral("pdfimages"), {"-list", ours}).count('\n'), 2);
        }
    }
}

TEST(SheetPdfTest, AnyScriptAndManyDistinctCharactersStayText)
{
    QString many;
    for (char16_t c = 0x0410; c < 0x0410 + 300 && c < 0x0530; ++c) {
        many += QChar(c);
    }
    many += QStringLiteral("ΑΒΓ");
    Sheet sheet{
        QStringLiteral("Лист №1"), SheetSizeCode::AnsiALandscape, QSizeF(279.4, 215.9), {}, {}};
    sheet.items.append(TextItem{QPointF(20, 40), QStringLiteral("Чертёж: деталь 7 · Ø12")});
    // More distinct characters than one single-byte font holds, in lines that fit the page.
    QStringList lines;
    for (qsizetype from = 0; from < many.size(); from += 50) {
        lines.append(many.mid(from, 50));
        sheet.items.append(TextItem{QPointF(20, 60 + 10 * lines.size()), lines.back()});
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    ASSERT_TRUE(writeWithHost(path, sheet, QStringLiteral("детали.drw"),
                              {PaperCode::Letter, OrientationCode::Landscape, 0.0}));
    const QString words = runTool(QStringLiteral("pdftotext"), {path, "-"});
    EXPECT_TRUE(words.contains(QStringLiteral("Чертёж: деталь 7 · Ø12")));
    EXPECT_TRUE(words.contains(QStringLiteral("Sheet: Лист №1")));
    EXPECT_TRUE(words.contains(QStringLiteral("детали.drw")));
    for (const QString& line : lines) {
        EXPECT_TRUE(words.contains(line)) << line.toStdString();
    }
}

TEST(SheetPdfTest, WhatTheDirectWriterCannotExpressIsLeftToQt)
{
    const QPageLayout layout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
    const QList<std::function<void(QPainter&)>> unsupported = {
        [](QPainter& p) {
            p.setPen(QPen(Qt::black, 2, Qt::DashLine));
            p.drawLine(0, 0, 100, 100);
        },
        [](QPainter& p) { p.drawImage(QPointF(0, 0), QImage(4, 4, QImage::Format_RGB32)); },
        [](QPainter& p) { p.fillRect(QRect(0, 0, 9, 9), QBrush(Qt::black, Qt::Dense4Pattern)); },
        [](QPainter& p) {
            p.setOpacity(0.5);
            p.drawLine(0, 0, 100, 100);
        },
    };
    for (const auto& paint : unsupported) {
        SheetPdfDevice page(layout, 1200);
        QPainter painter(&page);
        paint(painter);
        painter.end();
        EXPECT_FALSE(page.finish(QStringLiteral("t"), QStringLiteral("c")));
    }
    SheetPdfDevice plain(layout, 1200);
    QPainter painter(&plain);
    painter.drawLine(0, 0, 100, 100);
    painter.fillRect(QRect(0, 0, 9, 9), Qt::red);
    painter.end();
    const std::optional<QByteArray> file = plain.finish(QStringLiteral("t"), QStringLiteral("c"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->startsWith("%PDF-1.4"));
    EXPECT_TRUE(file->endsWith("%%EOF\n"));
}

}  // namespace
