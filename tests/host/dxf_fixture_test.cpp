// SPDX-License-Identifier: Apache-2.0
// DXF drawings written by another program (the fixtures beside this file, made with ezdxf):
// layouts seen through their viewports, code pages, binary files, blocks with attributes,
// hatches and linetypes, and every kind of entity the host draws. Each is checked on the printed
// page, by its words and by where its ink lands.
#include <gtest/gtest.h>

#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

#include "formats/format_registry.h"
#include "formats/sheet_page.h"
#include "host/pdf_rendering.h"
#include "host/sheet_files.h"
#include "model/drawing.h"

namespace {

using namespace orvanta;
using orvanta::testing::anyNear;
using orvanta::testing::runTool;

QString fixture(const QString& name)
{
    return QStringLiteral(QUILLSET_DXF_FIXTURES "/") + name;
}

class DxfFixtureTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // The sheet printed at its own size, centred on paper.
    QString printed(const Sheet& sheet, PaperCode paper, OrientationCode orientation)
    {
        return orvanta::testing::printSheet(sheet,
                                            dir.filePath(sheet.name + QStringLiteral(".pdf")),
                                            QStringLiteral("fixture"), {paper, orientation, 1.0});
    }
};

// Where a point a page's millimetres from its top left falls on a rendering.
QPoint pixel(const QPointF& mm, int dotsPerInch)
{
    return {qRound(mm.x() / 25.4 * dotsPerInch), qRound(mm.y() / 25.4 * dotsPerInch)};
}

bool inkNear(const QImage& page, const QPointF& mm, int dotsPerInch)
{
    return anyNear(page, pixel(mm, dotsPerInch), [](int gray) { return gray < 160; });
}

constexpr int kDpi = 50;

TEST_F(DxfFixtureTest, LayoutsAreSheetsSeenThroughTheirViewportsAtTheirScales)
{
    for (const QString& file :
         {QStringLiteral("layouts.dxf"), QStringLiteral("layouts-binary.dxf")}) {
        SCOPED_TRACE(file.toStdString());
        const DrawingLoad load = loadDrawing(fixture(file));
        ASSERT_TRUE(load.drawing) << load.error.toStdString();
        const Drawing& drawing = *load.drawing;
        // In tab order; the layout holding only its overall viewport is no sheet; the layout
        // active when saved is current.
        ASSERT_EQ(drawing.sheets.size(), 2);
        EXPECT_EQ(drawing.sheets[0].name, "Sheet A3");
        EXPECT_EQ(drawing.sheets[1].name, "Sheet A4");
        EXPECT_EQ(drawing.currentSheet, 1);
        EXPECT_NEAR(drawing.sheets[0].sizeMm.width(), 420, 0.01);
        EXPECT_NEAR(drawing.sheets[0].sizeMm.height(), 297, 0.01);
        EXPECT_EQ(drawing.sheets[0].sizeCode, SheetSizeCode::IsoA3);
        EXPECT_EQ(drawing.sheets[1].sizeCode, SheetSizeCode::IsoA4);

        const QString a3 = printed(drawing.sheets[0], PaperCode::A3, OrientationCode::Landscape);
        const QString words = runTool(QStringLiteral("pdftotext"), {a3, QStringLiteral("-")});
        EXPECT_TRUE(words.contains(QStringLiteral("TITLE A3"))) << words.toStdString();
        EXPECT_TRUE(words.contains(QStringLiteral("MODEL WORDS"))) << words.toStdString();
        EXPECT_FALSE(words.contains(QStringLiteral("FROZEN IN VIEWPORT"))) << words.toStdString();

        // The circle of radius 50 at the view's centre, at 1:2 in the middle of the viewport.
        const QImage page = orvanta::testing::renderFirstPage(a3, kDpi);
        const QPointF centre(210, 148.5);
        EXPECT_TRUE(inkNear(page, centre + QPointF(25, 0), kDpi));
        EXPECT_TRUE(inkNear(page, centre + QPointF(0, -25), kDpi));
        EXPECT_FALSE(inkNear(page, centre, kDpi));
        EXPECT_FALSE(inkNear(page, centre + QPointF(50, 0), kDpi));

        // The same circle at 1:1 on the A4 sheet.
        const QImage a4 = orvanta::testing::renderFirstPage(
            printed(drawing.sheets[1], PaperCode::A4, OrientationCode::Portrait), kDpi);
        EXPECT_TRUE(inkNear(a4, QPointF(105 + 50, 297 - 150), kDpi));
        EXPECT_FALSE(inkNear(a4, QPointF(105 + 25, 297 - 150), kDpi));
    }
}

TEST_F(DxfFixtureTest, AViewportWithAClippingBoundaryShowsOnlyWhatLiesInsideIt)
{
    const DrawingLoad load = loadDrawing(fixture(QStringLiteral("clipped-viewport.dxf")));
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    const QImage page = orvanta::testing::renderFirstPage(
        printed(load.drawing->sheets.front(), PaperCode::A4, OrientationCode::Portrait), kDpi);
    // The filled square fills the viewport's rectangle, but the circle of radius 40 clips it.
    const QPointF centre(105, 297 - 150);
    const auto dark = [&](const QPointF& mm) { return qGray(page.pixel(pixel(mm, kDpi))) < 128; };
    EXPECT_TRUE(dark(centre));
    EXPECT_TRUE(dark(centre + QPointF(30, 0)));
    EXPECT_FALSE(dark(centre + QPointF(60, 60)));
    EXPECT_FALSE(dark(centre + QPointF(-60, -60)));
}

TEST_F(DxfFixtureTest, TextBeforeR2007IsReadInItsCodePage)
{
    // Written as text and in binary.
    for (const QString& name :
         {QStringLiteral("r12-ansi-1252.dxf"), QStringLiteral("r12-ansi-1252-binary.dxf")}) {
        SCOPED_TRACE(name.toStdString());
        const DrawingLoad load = loadDrawing(fixture(name));
        ASSERT_TRUE(load.drawing) << load.error.toStdString();
        // Naming no unit, as before R13, and 200 units wide, larger than any inch paper: its
        // units are millimetres, with 5 mm around. Fitted, it shows whole.
        const QString page = orvanta::testing::printSheet(
            load.drawing->sheets.front(), dir.filePath(name + QStringLiteral(".pdf")),
            QStringLiteral("fixture"), {PaperCode::A4, OrientationCode::Landscape, 0.0});
        EXPECT_NEAR(load.drawing->sheets.front().sizeMm.width(), 200 + 10, 1);
        EXPECT_TRUE(runTool(QStringLiteral("pdftotext"), {page, QStringLiteral("-")})
                        .contains(QStringLiteral("Straße Ø12 café")));
    }

    QFile file(fixture(QStringLiteral("r12-ansi-1252.dxf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // 0x81 is no character of code page 1252.
    QByteArray broken = bytes;
    broken.replace("caf\xe9", "caf\x81");
    const QString brokenFile =
        orvanta::testing::writeFile(dir.filePath(QStringLiteral("broken.dxf")), broken);
    const int line = static_cast<int>(broken.left(broken.indexOf("caf\x81")).count('\n')) + 1;
    const DrawingLoad refused = loadDrawing(brokenFile);
    EXPECT_FALSE(refused.drawing);
    EXPECT_EQ(refused.error, QStringLiteral("the DXF file is damaged near line %1: its text is "
                                            "not in its code page ANSI_1252")
                                 .arg(line));
}

TEST_F(DxfFixtureTest, NestedTurnedAndMirroredBlocksPrintTheirAttributesNotTheirDefinitions)
{
    const DrawingLoad load = loadDrawing(fixture(QStringLiteral("nested-blocks.dxf")));
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    const Sheet& sheet = load.drawing->sheets.front();
    const QString page = printed(sheet, PaperCode::A3, OrientationCode::Landscape);
    const QString words =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), page, QStringLiteral("-")})
            .remove(u'\n');
    EXPECT_EQ(words.count(QStringLiteral("R-101")), 2) << words.toStdString();
    EXPECT_EQ(words.count(QStringLiteral("R-202")), 1) << words.toStdString();
    EXPECT_FALSE(words.contains(QStringLiteral("NUMBER"))) << words.toStdString();
    EXPECT_FALSE(words.contains(QStringLiteral("PROMPT"))) << words.toStdString();
}

TEST_F(DxfFixtureTest, HatchesAreFilledOrCrossedByTheirPatternAndLinetypesDash)
{
    const DrawingLoad load = loadDrawing(fixture(QStringLiteral("hatch-and-dashes.dxf")));
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    const Sheet& sheet = load.drawing->sheets.front();
    // Sized by what prints: x 0 to 200, y 0 to 130.
    ASSERT_NEAR(sheet.sizeMm.width(), 200, 1);
    ASSERT_NEAR(sheet.sizeMm.height(), 130, 1);
    constexpr int dpi = 100;
    const QImage page = orvanta::testing::renderFirstPage(
        printed(sheet, PaperCode::A4, OrientationCode::Landscape), dpi);
    const QPointF origin((297 - 200) / 2.0, (210 - 130) / 2.0 + 130);  // drawing (0, 0)
    const auto at = [&](double x, double y) { return origin + QPointF(x, -y); };
    const auto dark = [&](const QPointF& mm) {
        const QPoint p = pixel(mm, dpi);
        return qGray(page.pixel(p)) < 128;
    };

    // The patterned square: lines at 45 degrees 12.7 units apart, so a row across it meets ink
    // now and then, and more white than ink.
    int inkInRow = 0;
    int samples = 0;
    for (double x = 5; x < 95; x += 0.25, ++samples) {
        inkInRow += dark(at(x, 50));
    }
    EXPECT_GT(inkInRow, 5);
    EXPECT_LT(inkInRow, samples / 2);
    // The solid circle is filled.
    EXPECT_TRUE(dark(at(160, 50)));
    EXPECT_TRUE(dark(at(160 + 20, 50)));
    // The dashed line: 10-unit dashes and 5-unit gaps ($LTSCALE 20), so both ink and paper
    // along it.
    int inkOnLine = 0;
    samples = 0;
    for (double x = 2; x < 198; x += 0.5, ++samples) {
        inkOnLine += dark(at(x, 130));
    }
    EXPECT_GT(inkOnLine, samples / 2);
    EXPECT_LT(inkOnLine, samples * 9 / 10);
}

TEST_F(DxfFixtureTest, EveryKindOfEntityDrawsWhereItStands)
{
    const DrawingLoad load = loadDrawing(fixture(QStringLiteral("every-kind.dxf")));
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    const Sheet& sheet = load.drawing->sheets.front();
    // The limits: x 0 to 400, y -300 to 100.
    ASSERT_NEAR(sheet.sizeMm.width(), 400, 0.01);
    ASSERT_NEAR(sheet.sizeMm.height(), 400, 0.01);
    const QString pdf = printed(sheet, PaperCode::AnsiE, OrientationCode::Portrait);
    const QString words = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char* label : {"ELLIPSE", "SPLINE", "POLYLINE", "SOLID", "FACE", "POINT", "TRACE",
                              "MTEXT", "XLINE", "TRUE COLOUR", "Wrapped", "BIG"}) {
        EXPECT_TRUE(words.contains(QLatin1String(label))) << label;
    }
    // The MTEXT wraps at its 40-unit box: its first paragraph takes two lines.
    EXPECT_FALSE(words.contains(QStringLiteral("Wrapped words go on"))) << words.toStdString();

    const QImage page = orvanta::testing::renderFirstPage(pdf, kDpi);
    const QPointF origin((863.6 - 400) / 2, (1117.6 - 400) / 2 + 100);  // drawing (0, 0)
    const auto at = [&](double x, double y) { return origin + QPointF(x, -y); };
    const struct {
        const char* what;
        QPointF drawing;
        bool ink;
    } spots[] = {
        {"ellipse's end", {90, 50}, true},       {"ellipse's middle", {50, 50}, false},
        {"ellipse's minor end", {50, 70}, true}, {"wide polyline", {230, 20}, true},
        {"solid's middle", {350, 55}, true},     {"face's edge", {10, -45}, true},
        {"face's middle", {50, -45}, false},     {"trace's middle", {250, -70}, true},
        {"xline far along", {110, -90}, true},   {"spline's ends", {10, -180}, false},
    };
    for (const auto& spot : spots) {
        EXPECT_EQ(inkNear(page, at(spot.drawing.x(), spot.drawing.y()), kDpi), spot.ink)
            << spot.what;
    }

    // A true colour prints as itself, not as the index colour the entity also names (blue).
    const QString base = dir.filePath(QStringLiteral("colour"));
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), pdf, base});
    const QColor colour =
        QImage(base + QStringLiteral(".png")).pixelColor(pixel(at(150, -145), kDpi));
    EXPECT_NEAR(colour.red(), 230, 8);
    EXPECT_NEAR(colour.green(), 120, 8);
    EXPECT_NEAR(colour.blue(), 20, 8);
}

TEST_F(DxfFixtureTest, AMultileaderPrintsItsLeaderArrowheadAndWords)
{
    const DrawingLoad load = loadDrawing(fixture(QStringLiteral("multileader.dxf")));
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    const Sheet& sheet = load.drawing->sheets.front();
    QString why;
    QStringList warnings;
    ASSERT_TRUE(renderPdfPage(sheet, QStringLiteral("fixture"),
                              {PaperCode::A4, OrientationCode::Landscape, 1.0}, &why, &warnings))
        << why.toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(", ").toStdString();
    const QString page = printed(sheet, PaperCode::A4, OrientationCode::Landscape);
    EXPECT_TRUE(runTool(QStringLiteral("pdftotext"), {page, QStringLiteral("-")})
                    .contains(QStringLiteral("SEE NOTE 4")));
    // The arrowhead at the leader's start, (0, 0): a filled wedge, not a hairline.
    constexpr int dpi = 200;
    const QImage image = orvanta::testing::renderFirstPage(page, dpi);
    // The 140 x 60 sheet (limits) centred on landscape A4 at 1:1; drawing (x, y) in pixels.
    const auto at = [&](double x, double y) {
        return QPoint(qRound(((297 - 140) / 2.0 + x) / 25.4 * dpi),
                      qRound(((210 - 60) / 2.0 + 50 - y) / 25.4 * dpi));
    };
    int inked = 0;
    for (int dx = -3; dx <= 3; ++dx) {
        for (int dy = -3; dy <= 3; ++dy) {
            inked += qGray(image.pixel(at(1.5, 1) + QPoint(dx, dy))) < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 10);
}

}  // namespace

namespace {

// Files other programs wrote: each loads, and every sheet prints, saying only what it leaves
// out of kinds the host does not draw.
TEST(DxfCorpus, FilesOtherProgramsWrotePrintEverySheet)
{
    QTemporaryDir dir;
    QDirIterator files(QStringLiteral(QUILLSET_DXF_CORPUS), {QStringLiteral("*.dxf")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int count = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        SCOPED_TRACE(path.toStdString());
        ++count;
        const DrawingLoad load = loadDrawing(path);
        ASSERT_TRUE(load.drawing) << load.error.toStdString();
        for (const Sheet& sheet : load.drawing->sheets) {
            QString why;
            QStringList warnings;
            EXPECT_TRUE(renderPdfPage(sheet, QStringLiteral("corpus"),
                                      {PaperCode::Letter, OrientationCode::Landscape, 0.0}, &why,
                                      &warnings))
                << sheet.name.toStdString() << ": " << why.toStdString();
            for (const QString& warning : warnings) {
                EXPECT_FALSE(warning.contains(QStringLiteral("ATTDEF")) ||
                             warning.contains(QStringLiteral("MLINE")))
                    << warning.toStdString();
            }
        }
    }
    EXPECT_GE(count, 4);
}

}  // namespace
