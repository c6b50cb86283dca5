// SPDX-License-Identifier: Apache-2.0
// DXF drawings as other CAD programs write them: what they hold prints where their authors put
// it, at the size they gave it.
#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>

#include "formats/dxf/dxf_mtext.h"
#include "formats/format_registry.h"
#include "formats/sheet_page.h"
#include "host/pdf_rendering.h"
#include "host/sheet_files.h"
#include "model/drawing.h"

namespace {

using namespace orvanta;
using orvanta::testing::runTool;
using orvanta::testing::WordBox;
using orvanta::testing::wordBoxes;

QString number(double value)
{
    return QString::number(value, 'g', 12);
}

// A drawing in millimetres whose entities section holds these group-code pairs.
QByteArray dxfWith(const QStringList& entities, const QStringList& header = {})
{
    QStringList pairs{"0", "SECTION", "2", "HEADER",    "9",  "$ACADVER",
                      "1", "AC1027",  "9", "$INSUNITS", "70", "4"};
    pairs << header << QStringList{"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"} << entities
          << QStringList{"0", "ENDSEC", "0", "EOF"};
    return pairs.join(u'\n').toUtf8() + '\n';
}

QStringList line(double x1, double y1, double x2, double y2)
{
    return {"0",  "LINE",     "8",  "0",        "10", number(x1),
            "20", number(y1), "11", number(x2), "21", number(y2)};
}

// A rectangle of four lines.
QStringList frame(double x1, double y1, double x2, double y2)
{
    return line(x1, y1, x2, y1) + line(x2, y1, x2, y2) + line(x2, y2, x1, y2) +
           line(x1, y2, x1, y1);
}

// Where a model drawing's points land on the page printModel prints: the drawing, x0 to x1 by
// y0 to y1 millimetres, and 5 mm around it fitted to the landscape 11x17 page's printable
// width, in points; rendered at 72 dpi, a pixel is a point.
struct FittedModel {
    double x0, y0, x1, y1;

    double pointsPerUnit() const { return (17 * 72 - 20) / (x1 - x0 + 10); }
    QPointF at(double x, double y) const
    {
        const double scale = pointsPerUnit();
        const QPointF corner(10 + 5 * scale, (11 * 72 - (y1 - y0 + 10) * scale) / 2 + 5 * scale);
        return corner + QPointF(x - x0, y1 - y) * scale;
    }
};

QStringList text(double x, double y, double height, const QString& words)
{
    return {"0",  "TEXT",         "8", "0",  "10", number(x), "20", number(y),
            "40", number(height), "1", words};
}

class DxfFidelityTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // The drawing's Model sheet printed fitted on landscape 11x17; the PDF's path.
    QString printModel(const QString& name, const QByteArray& bytes)
    {
        const DrawingLoad load =
            loadDrawing(orvanta::testing::writeFile(dir.filePath(name), bytes));
        EXPECT_TRUE(load.drawing) << load.error.toStdString();
        if (!load.drawing) {
            return {};
        }
        return orvanta::testing::printSheet(
            load.drawing->sheets.front(), dir.filePath(name + ".pdf"), name,
            {PaperCode::Size11x17, OrientationCode::Landscape, 0.0});
    }
};

TEST_F(DxfFidelityTest, TextKeepsItsShapeAtEveryHeight)
{
    // The same words at each height, framed so that every drawing fills the page alike: each
    // must print as the same words, as long for their height as at 10 units.
    double reference = 0;
    for (const double height : {10.0, 0.05, 0.3, 0.5, 0.75, 1.0, 2.5, 100.0}) {
        SCOPED_TRACE(height);
        const QString name = QString("text-%1.dxf").arg(height);
        const QByteArray drawing = dxfWith(frame(-height, -height, 12 * height, 2 * height) +
                                           text(0, 0, height, "character spacing"));
        const QString pdf = printModel(name, drawing);
        const QSizeF sheet = loadDrawing(orvanta::testing::writeFile(dir.filePath(name), drawing))
                                 .drawing->sheets.front()
                                 .sizeMm;
        const QList<WordBox> words = wordBoxes(pdf);
        ASSERT_EQ(words.size(), 2);
        EXPECT_EQ(words[0].word, "character");
        EXPECT_EQ(words[1].word, "spacing");
        // In units of the text's height: the sheet, with its 5 mm around the drawing, fitted
        // to the page's printable area.
        const double pointsPerMm =
            std::min((17 * 72 - 20) / sheet.width(), (11 * 72 - 20) / sheet.height());
        const double length = (words[1].box.right() - words[0].box.left()) / pointsPerMm / height;
        if (reference == 0) {
            reference = length;
        }
        EXPECT_NEAR(length / reference, 1.0, 0.01);
    }
}

TEST_F(DxfFidelityTest, ALineOfNoWeightPrintsAsAHairline)
{
    // A diagonal of weight 0.00 mm (group 370 = 0) across a frame of the default weight.
    QStringList diagonal = line(0, 0, 100, 100);
    diagonal << "370"
             << "0";
    const QString pdf = printModel("hairline.dxf", dxfWith(frame(0, 0, 100, 100) + diagonal));
    const QImage page = orvanta::testing::renderFirstPage(pdf, 150);
    // The frame is a square centred on the landscape page: its centre is the diagonal's.
    const QPoint centre(page.width() / 2, page.height() / 2);
    EXPECT_TRUE(orvanta::testing::anyNear(page, centre, [](int gray) { return gray < 200; }));
}

TEST_F(DxfFidelityTest, FilesEndedAndMarkedAsOtherProgramsWriteThemAreRead)
{
    const QByteArray whole = dxfWith(frame(0, 0, 100, 50) + text(10, 10, 5, "WHOLE"));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"no-eof.dxf", QByteArray(whole).chopped(QByteArray("0\nEOF\n").size())},
        {"byte-order-mark.dxf", "\xEF\xBB\xBF" + whole},
        {"cr-only.dxf", QByteArray(whole).replace('\n', '\r')},
        {"cr-lf.dxf", QByteArray(whole).replace("\n", "\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = printModel(c.name, c.bytes);
        EXPECT_TRUE(runTool("pdftotext", {pdf, "-"}).contains("WHOLE"));
    }
    // A file cut inside a section is still damaged.
    const DrawingLoad cut = loadDrawing(orvanta::testing::writeFile(
        dir.filePath("cut.dxf"), whole.left(whole.indexOf("WHOLE") + 6)));
    EXPECT_FALSE(cut.drawing);
    EXPECT_TRUE(cut.error.contains("it ends before its EOF")) << cut.error.toStdString();
}

TEST_F(DxfFidelityTest, AnMTextsEmbeddedObjectLeavesItsPlaceAndDirectionAlone)
{
    // As recent versions write it: after group 101 the columns repeat a point and a direction
    // of their own, which are not the text's.
    const QStringList mtext{"0",  "MTEXT", "8",  "0",        "10",  "10",
                            "20", "10",    "40", "5",        "11",  "1",
                            "21", "0",     "1",  "EMBEDDED", "101", "Embedded Object",
                            "70", "1",     "10", "0",        "20",  "1",
                            "11", "50000", "21", "50000",    "40",  "80"};
    const DrawingLoad load = loadDrawing(orvanta::testing::writeFile(
        dir.filePath("mtext.dxf"), dxfWith(frame(0, 0, 100, 50) + mtext)));
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    // The sheet holds the frame and the text, not a point 50 m away.
    EXPECT_LT(load.drawing->sheets.front().sizeMm.width(), 200);
    const QString pdf = printModel("mtext.dxf", dxfWith(frame(0, 0, 100, 50) + mtext));
    const QList<WordBox> words = wordBoxes(pdf);
    ASSERT_EQ(words.size(), 1);
    EXPECT_EQ(words[0].word, "EMBEDDED");
    // Upright: wider than high.
    EXPECT_GT(words[0].box.width(), words[0].box.height());
}

// The warnings of the drawing's first sheet, printed fitted on landscape 11x17.
QStringList warningsOf(const QByteArray& bytes, const QString& path)
{
    const DrawingLoad load = loadDrawing(orvanta::testing::writeFile(path, bytes));
    EXPECT_TRUE(load.drawing) << load.error.toStdString();
    if (!load.drawing) {
        return {};
    }
    QString why;
    QStringList warnings;
    EXPECT_TRUE(renderPdfPage(load.drawing->sheets.front(), "warned",
                              {PaperCode::Size11x17, OrientationCode::Landscape, 0.0}, &why,
                              &warnings))
        << why.toStdString();
    return warnings;
}

TEST_F(DxfFidelityTest, ASheetSaysWhatItLeavesOutAndWhenItPrintsBlank)
{
    QStringList leader{"0", "MULTILEADER", "8", "0", "10", "5", "20", "5"};
    QStringList solid{"0", "3DSOLID", "8", "0"};
    // Each kind told once, with how many of it there are.
    const QByteArray model = dxfWith(frame(0, 0, 100, 50) + leader + leader + solid);
    EXPECT_EQ(warningsOf(model, dir.filePath("left-out.dxf")),
              (QStringList{"1 3DSOLID left out", "2 MULTILEADER left out"}));

    EXPECT_EQ(warningsOf(dxfWith(solid), dir.filePath("nothing.dxf")),
              (QStringList{"printed blank: nothing on it can be drawn", "1 3DSOLID left out"}));
    // Two short lines a kilometre apart: fitted to the page, neither can be seen.
    EXPECT_EQ(warningsOf(dxfWith(line(0, 0, 0.01, 0) + line(1e6, 1e6, 1e6 + 0.01, 1e6)),
                         dir.filePath("specks.dxf")),
              QStringList{"printed blank: all it holds is too small to see at its scale"});

    // A layout whose one viewport looks at an empty part of model space says nothing of what
    // model space leaves out; one that shows the frame says what it would show: the solid,
    // whose place is not known, and the light beside the frame, not the one far off.
    const QStringList light{"0", "LIGHT", "8", "0", "10", "5", "20", "5"};
    const QStringList farLight{"0", "LIGHT", "8", "0", "10", "9000", "20", "9000"};
    const auto layoutLookingAt = [&](const char* x, const char* y) {
        QStringList viewports{"0",  "VIEWPORT", "8",  "0",   "67", "1",   "10", "150",
                              "20", "100",      "40", "300", "41", "200", "69", "1"};
        viewports << QStringList{"0",  "VIEWPORT", "8",  "0",   "67", "1",   "10", "100",
                                 "20", "100",      "40", "100", "41", "100", "12", x,
                                 "22", y,          "45", "50",  "69", "2"};
        return dxfWith(frame(0, 0, 10, 10) + solid + light + farLight + viewports);
    };
    EXPECT_EQ(warningsOf(layoutLookingAt("5000", "5000"), dir.filePath("layout.dxf")),
              QStringList{"printed blank: its viewports show no part of the drawing"});
    EXPECT_EQ(warningsOf(layoutLookingAt("5", "5"), dir.filePath("layout.dxf")),
              (QStringList{"1 3DSOLID left out", "1 LIGHT left out"}));
}

TEST_F(DxfFidelityTest, ColumnBreaksLayoutNamesAndUnitsAsOtherProgramsWriteThem)
{
    // A column break starts the next column's words; it is no letter N.
    const QStringList columns{"0",  "MTEXT", "8",  "0", "10", "0",
                              "20", "40",    "40", "5", "1",  "FIRST\\NSECOND"};
    const QString pdf = printModel("columns.dxf", dxfWith(frame(0, 0, 100, 50) + columns));
    QStringList words;
    for (const WordBox& word : wordBoxes(pdf)) {
        words << word.word;
    }
    EXPECT_EQ(words, (QStringList{"FIRST", "SECOND"}));

    // Two layouts of one name, each with a line of its own, are two sheets told apart.
    QStringList twoLayouts{"0",  "SECTION",
                           "2",  "TABLES",
                           "0",  "TABLE",
                           "2",  "BLOCK_RECORD",
                           "0",  "BLOCK_RECORD",
                           "5",  "A1",
                           "2",  "*Paper_Space",
                           "0",  "BLOCK_RECORD",
                           "5",  "A2",
                           "2",  "*Paper_Space0",
                           "0",  "ENDTAB",
                           "0",  "ENDSEC",
                           "0",  "SECTION",
                           "2",  "BLOCKS",
                           "0",  "BLOCK",
                           "2",  "*Paper_Space0",
                           "10", "0",
                           "20", "0"};
    twoLayouts << line(0, 0, 50, 50) << QStringList{"0", "ENDBLK", "0", "ENDSEC"};
    twoLayouts << QStringList{"0", "SECTION", "2", "ENTITIES"} << line(0, 0, 10, 10);
    twoLayouts << QStringList{"67", "1"};
    twoLayouts << QStringList{"0", "ENDSEC", "0", "SECTION", "2", "OBJECTS"};
    for (const auto& [order, record] : {std::pair{"1", "A1"}, std::pair{"2", "A2"}}) {
        twoLayouts << QStringList{"0",     "LAYOUT", "100", "AcDbLayout", "1",
                                  "Sheet", "71",     order, "330",        record};
    }
    twoLayouts << QStringList{"0", "ENDSEC", "0", "EOF"};
    const DrawingLoad layouts = loadDrawing(orvanta::testing::writeFile(
        dir.filePath("layouts.dxf"), twoLayouts.join(u'\n').toUtf8() + '\n'));
    ASSERT_TRUE(layouts.drawing) << layouts.error.toStdString();
    QStringList names;
    for (const Sheet& sheet : layouts.drawing->sheets) {
        names << sheet.name;
    }
    EXPECT_EQ(names, (QStringList{"Sheet", "Sheet (2)"}));

    // A unitless drawing is in inches where it is imperial, or where it does not say and is no
    // larger than inch paper. 34 by 22 inches is ANSI D and keeps its size; 34 by 22 mm gets its
    // 5 mm around.
    const struct {
        QStringList header;
        double mmPerUnit;
        double marginsMm;
    } units[] = {
        {{"9", "$INSUNITS", "70", "0"}, 25.4, 0},
        {{"9", "$INSUNITS", "70", "0", "9", "$MEASUREMENT", "70", "0"}, 25.4, 0},
        {{"9", "$INSUNITS", "70", "0", "9", "$MEASUREMENT", "70", "1"}, 1, 10},
        {{"9", "$INSUNITS", "70", "4", "9", "$MEASUREMENT", "70", "0"}, 1, 10},
    };
    for (const auto& unit : units) {
        SCOPED_TRACE(unit.header.join(' ').toStdString());
        QStringList pairs{"0", "SECTION", "2", "HEADER"};
        pairs << unit.header << QStringList{"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"}
              << frame(0, 0, 34, 22) << QStringList{"0", "ENDSEC", "0", "EOF"};
        const DrawingLoad load = loadDrawing(orvanta::testing::writeFile(
            dir.filePath("units.dxf"), pairs.join(u'\n').toUtf8() + '\n'));
        ASSERT_TRUE(load.drawing) << load.error.toStdString();
        EXPECT_NEAR(load.drawing->sheets.front().sizeMm.width(),
                    34 * unit.mmPerUnit + unit.marginsMm, 0.01);
    }
}

TEST_F(DxfFidelityTest, TheModelSheetHoldsBulgedArcsAndWholeWords)
{
    // A segment bulged into a half circle below its chord: the sheet reaches its bottom, and
    // 5 mm beyond.
    const QStringList arc{"0", "LWPOLYLINE", "8", "0",  "90", "2",  "70",  "0",  "10",
                          "0", "20",         "0", "42", "1",  "10", "100", "20", "0"};
    const DrawingLoad load =
        loadDrawing(orvanta::testing::writeFile(dir.filePath("arc.dxf"), dxfWith(arc)));
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    EXPECT_NEAR(load.drawing->sheets.front().sizeMm.height(), 60, 0.5);

    // Capitals at the right edge of what prints are printed whole, within the page.
    const QString pdf =
        printModel("edge.dxf", dxfWith(line(0, 0, 10, 0) + text(0, 0, 10, "MMMM WWWW")));
    const QList<WordBox> words = wordBoxes(pdf);
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words[1].word, "WWWW");
    EXPECT_LE(words[1].box.right(), 17 * 72 - 10 + 0.5);
}

TEST_F(DxfFidelityTest, EntitiesInATiltedPlanePrintAsThatPlaneIsSeenFromAbove)
{
    const auto sizeOf = [&](const QStringList& entity) {
        const DrawingLoad load =
            loadDrawing(orvanta::testing::writeFile(dir.filePath("plane.dxf"), dxfWith(entity)));
        EXPECT_TRUE(load.drawing) << load.error.toStdString();
        return load.drawing ? load.drawing->sheets.front().sizeMm : QSizeF();
    };
    // Each sheet is what the drawing covers and 5 mm around it.
    // A circle of radius 50 in a vertical plane is seen edge-on: a line 100 long.
    const QSizeF edgeOn = sizeOf({"0", "CIRCLE", "8", "0", "10", "0", "20", "0", "40", "50", "210",
                                  "1", "220", "0", "230", "0"});
    EXPECT_LT(edgeOn.width(), 30);
    EXPECT_NEAR(edgeOn.height(), 110, 0.5);
    const QString page =
        printModel("edge-on.dxf", dxfWith({"0", "CIRCLE", "8", "0", "10", "0", "20", "0", "40",
                                           "50", "210", "1", "220", "0", "230", "0"}));
    const QImage image = orvanta::testing::renderFirstPage(page, 50);
    // Inked down the page's middle, not at a circle's left and right.
    EXPECT_TRUE(orvanta::testing::anyNear(image, QPoint(image.width() / 2, image.height() / 2),
                                          [](int gray) { return gray < 200; }));
    // A square of 100 in a plane tilted 45 degrees about x is 100 by 70.7 from above.
    QStringList square{"0",   "LWPOLYLINE",
                       "8",   "0",
                       "90",  "4",
                       "70",  "1",
                       "10",  "0",
                       "20",  "0",
                       "10",  "100",
                       "20",  "0",
                       "10",  "100",
                       "20",  "100",
                       "10",  "0",
                       "20",  "100",
                       "210", "0",
                       "220", "-0.70710678118654757",
                       "230", "0.70710678118654757"};
    const QSizeF tilted = sizeOf(square);
    EXPECT_NEAR(tilted.width(), 110, 0.5);
    EXPECT_NEAR(tilted.height(), 80.71, 0.5);
    // Facing down, x runs the other way; a line's points are the drawing's whatever it names.
    const QSizeF facingDown = sizeOf(
        QStringList{"0", "CIRCLE", "8", "0", "10", "100", "20", "0", "40", "10", "230", "-1"} +
        line(0, 0, 10, 0) + QStringList{"230", "-1"});
    EXPECT_NEAR(facingDown.width(), 130, 0.5);  // from the circle's -110 to the line's 10
}

TEST_F(DxfFidelityTest, FittedAndAlignedTextRunsFromItsFirstPointToItsSecond)
{
    // 72 = 5 fitted, 3 aligned: from (0, 0) to (100, 0), 5 high, in a sheet 120 wide.
    QList<QRectF> boxes;
    for (const char* alignment : {"5", "3"}) {
        SCOPED_TRACE(alignment);
        QStringList spanned = text(0, 0, 5, "SPAN");
        spanned << "72" << alignment << "11"
                << "100"
                << "21"
                << "0";
        const QString pdf = printModel(QString("span-%1.dxf").arg(alignment),
                                       dxfWith(frame(-10, -10, 110, 20) + spanned));
        const QList<WordBox> words = wordBoxes(pdf);
        ASSERT_EQ(words.size(), 1);
        boxes << words[0].box;
        // The frame and 5 mm around it fill the page's printable width, 17 inches less two
        // 10 pt margins.
        const double pointsPerUnit = (17 * 72 - 20) / 130.0;
        EXPECT_NEAR(words[0].box.width() / pointsPerUnit, 100, 4);
    }
    // Fitted keeps its height; aligned grows with its width.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_GT(boxes[1].height(), 2 * boxes[0].height());
}

TEST_F(DxfFidelityTest, TheStandardPlotStyleTablesPlotColoursBlackOrGrey)
{
    // A thick red line across model space, whose page setup names the plot style table.
    QStringList red = line(0, 50, 100, 50);
    red << "62"
        << "1"
        << "370"
        << "200";
    const auto centreColour = [&](const QString& table) {
        QStringList pairs{
            "0", "SECTION",      "2", "HEADER",       "9", "$INSUNITS", "70", "4",
            "0", "ENDSEC",       "0", "SECTION",      "2", "TABLES",    "0",  "TABLE",
            "2", "BLOCK_RECORD", "0", "BLOCK_RECORD", "5", "1F",        "2",  "*Model_Space",
            "0", "ENDTAB",       "0", "ENDSEC",       "0", "SECTION",   "2",  "ENTITIES"};
        pairs << frame(0, 0, 100, 100) << red
              << QStringList{"0",       "ENDSEC", "0",      "SECTION",    "2",
                             "OBJECTS", "0",      "LAYOUT", "100",        "AcDbPlotSettings",
                             "7",       table,    "100",    "AcDbLayout", "1",
                             "Model",   "330",    "1F",     "0",          "ENDSEC",
                             "0",       "EOF"};
        const QString pdf = printModel(table + ".dxf", pairs.join(u'\n').toUtf8() + '\n');
        runTool("pdftoppm", {"-r", "50", "-png", "-singlefile", pdf, pdf + "-colour"});
        const QImage page(pdf + "-colour.png");
        return page.pixelColor(page.width() / 2, page.height() / 2);
    };
    const QColor asDrawn = centreColour("acad.ctb");
    EXPECT_GT(asDrawn.red(), 200);
    EXPECT_LT(asDrawn.green(), 80);
    const QColor black = centreColour("monochrome.ctb");
    EXPECT_LT(black.red(), 60);
    EXPECT_LT(black.green(), 60);
    const QColor grey = centreColour("grayscale.ctb");
    EXPECT_NEAR(grey.red(), grey.green(), 10);
    EXPECT_GT(grey.red(), 40);
}

TEST_F(DxfFidelityTest, WipeoutsHideWhatLiesUnderThemAndTablesPrintTheirCells)
{
    // A thick line across the middle, a wipeout over its centre, and a thick line drawn after
    // it, upright through the centre.
    QStringList across = line(0, 50, 100, 50);
    across << "370"
           << "100";
    QStringList upright = line(50, 0, 50, 100);
    upright << "370"
            << "100";
    const QStringList wipeout{"0",  "WIPEOUT", "8",  "0",    "10", "40",  "20", "40",
                              "11", "20",      "21", "0",    "12", "0",   "22", "20",
                              "13", "1",       "23", "1",    "71", "1",   "91", "2",
                              "14", "-0.5",    "24", "-0.5", "14", "0.5", "24", "0.5"};
    // A table: the block its cells are drawn in, placed at its insertion point.
    QStringList pairs{"0", "SECTION", "2",  "HEADER",  "9",  "$INSUNITS", "70", "4",
                      "0", "ENDSEC",  "0",  "SECTION", "2",  "BLOCKS",    "0",  "BLOCK",
                      "2", "*T1",     "10", "0",       "20", "0"};
    pairs << text(0, 0, 3, "CELL") << QStringList{"0", "ENDBLK", "0", "ENDSEC"};
    pairs << QStringList{"0", "SECTION", "2", "ENTITIES"} << frame(0, 0, 100, 100) << across
          << wipeout << upright
          << QStringList{"0", "ACAD_TABLE", "8", "0", "2", "*T1", "10", "5", "20", "90"}
          << QStringList{"0", "ENDSEC", "0", "EOF"};
    const QString pdf = printModel("wipeout.dxf", pairs.join(u'\n').toUtf8() + '\n');
    EXPECT_TRUE(runTool("pdftotext", {pdf, "-"}).contains("CELL"));
    const QImage page = orvanta::testing::renderFirstPage(pdf, 72);
    const QPoint centre(page.width() / 2, page.height() / 2);
    const double pointsPerUnit = (11 * 72 - 20) / 100.0;
    const auto at = [&](double dx) { return centre + QPoint(qRound(dx * pointsPerUnit), 0); };
    const auto dark = [&](const QPoint& p) { return qGray(page.pixel(p)) < 128; };
    EXPECT_TRUE(dark(at(-30))) << "the line beside the wipeout";
    EXPECT_FALSE(dark(at(-5))) << "the line under the wipeout";
    EXPECT_TRUE(dark(at(0))) << "the line drawn after it";
}

TEST_F(DxfFidelityTest, AWipeoutWithMoreVerticesThanAreKeptIsLeftOutAndSaid)
{
    QStringList wipeout{"0", "WIPEOUT", "8", "0",  "10", "40", "20", "40", "11", "20", "21",
                        "0", "12",      "0", "22", "20", "13", "1",  "23", "1",  "71", "2"};
    for (int i = 0; i <= 10000; ++i) {
        const double turn = 2 * M_PI * i / 10001;
        wipeout << "14" << QString::number(0.5 * std::cos(turn)) << "24"
                << QString::number(0.5 * std::sin(turn));
    }
    QStringList pairs{"0", "SECTION", "2", "ENTITIES"};
    pairs << frame(0, 0, 100, 100) << wipeout << QStringList{"0", "ENDSEC", "0", "EOF"};
    EXPECT_EQ(warningsOf(pairs.join(u'\n').toUtf8(), dir.filePath("ring.dxf")),
              QStringList{"1 WIPEOUT of more than 10000 vertices left out"});
}

TEST_F(DxfFidelityTest, MeshesPrintAsTheirEdges)
{
    // A polyface mesh of one square face whose top edge is hidden, beside a 2 x 3 polygon mesh.
    QStringList pairs{"0", "POLYLINE", "8", "0", "66", "1", "70", "64", "71", "4", "72", "1"};
    for (const auto& [x, y] : {std::pair{0, 0}, {100, 0}, {100, 100}, {0, 100}}) {
        pairs << QStringList{"0",  "VERTEX",           "8",  "0",  "10", QString::number(x),
                             "20", QString::number(y), "70", "192"};
    }
    pairs << QStringList{"0",   "VERTEX", "8", "0",  "10", "0",  "20", "0",  "70",
                         "128", "71",     "1", "72", "2",  "73", "-3", "74", "4"}
          << QStringList{"0", "SEQEND", "8", "0"};
    pairs << QStringList{"0", "POLYLINE", "8", "0", "66", "1", "70", "16", "71", "2", "72", "3"};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            pairs << QStringList{"0",  "VERTEX",
                                 "8",  "0",
                                 "10", QString::number(200 + 50 * column),
                                 "20", QString::number(100 * row),
                                 "70", "64"};
        }
    }
    pairs << QStringList{"0", "SEQEND", "8", "0"};
    const QString pdf = printModel("meshes.dxf", dxfWith(pairs));
    const DrawingLoad load =
        loadDrawing(orvanta::testing::writeFile(dir.filePath("meshes-load.dxf"), dxfWith(pairs)));
    ASSERT_TRUE(load.drawing);
    EXPECT_NEAR(load.drawing->sheets.front().sizeMm.width(), 310, 0.5);
    EXPECT_NEAR(load.drawing->sheets.front().sizeMm.height(), 110, 0.5);
    // 300 x 100 and 5 mm around fill the landscape page's printable width.
    const QImage page = orvanta::testing::renderFirstPage(pdf, 72);
    const FittedModel fitted{0, 0, 300, 100};
    const auto inked = [&](double x, double y) {
        const QPointF at = fitted.at(x, y);
        return orvanta::testing::anyNear(page, at.toPoint(), [](int gray) { return gray < 160; });
    };
    EXPECT_TRUE(inked(50, 0)) << "the face's bottom edge";
    EXPECT_TRUE(inked(100, 50)) << "its right edge";
    EXPECT_FALSE(inked(50, 100)) << "its hidden top edge";
    EXPECT_TRUE(inked(250, 50)) << "the polygon mesh's middle column";
}

TEST_F(DxfFidelityTest, TextInABlockScaledUnequallyStretchesAlongItsBaseline)
{
    QStringList pairs{"0", "SECTION", "2",  "HEADER",  "9",  "$INSUNITS", "70", "4",
                      "0", "ENDSEC",  "0",  "SECTION", "2",  "BLOCKS",    "0",  "BLOCK",
                      "2", "LABEL",   "10", "0",       "20", "0"};
    pairs << text(0, 0, 10, "ABC") << QStringList{"0", "ENDBLK", "0", "ENDSEC"};
    pairs << QStringList{"0", "SECTION", "2", "ENTITIES"} << frame(-10, -10, 200, 80);
    pairs << QStringList{"0", "INSERT", "8", "0", "2", "LABEL", "10", "0", "20", "50"};
    pairs << QStringList{"0", "INSERT", "8", "0",  "2", "LABEL", "10",
                         "0", "20",     "0", "41", "3", "42",    "1"};
    pairs << QStringList{"0", "ENDSEC", "0", "EOF"};
    const QList<WordBox> words =
        wordBoxes(printModel("stretched.dxf", pairs.join(u'\n').toUtf8() + '\n'));
    ASSERT_EQ(words.size(), 2);
    // The upper is the block as drawn, the lower three times as wide and as tall.
    const QRectF& plain = words[0].box.top() < words[1].box.top() ? words[0].box : words[1].box;
    const QRectF& wide = words[0].box.top() < words[1].box.top() ? words[1].box : words[0].box;
    EXPECT_NEAR(wide.width() / plain.width(), 3, 0.15);
    EXPECT_NEAR(wide.height() / plain.height(), 1, 0.1);
}

TEST_F(DxfFidelityTest, ImagesShowTheirPicturesFromTheDrawingsFolder)
{
    QImage red(4, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath("pic.png")));
    // One picture named as another machine wrote it, found by its name beside the drawing; one
    // that is not there.
    QStringList entities = frame(0, 0, 100, 100);
    for (const char* definition : {"3F", "3E"}) {
        entities << QStringList{"0",  "IMAGE", "8",  "0", "10",  "10",      "20", "40",
                                "11", "20",    "21", "0", "12",  "0",       "22", "10",
                                "13", "4",     "23", "2", "340", definition};
    }
    QStringList pairs{"0", "SECTION", "2",      "HEADER", "9",       "$INSUNITS", "70",
                      "4", "0",       "ENDSEC", "0",      "SECTION", "2",         "ENTITIES"};
    pairs << entities << QStringList{"0", "ENDSEC",   "0", "SECTION", "2", "OBJECTS",
                                     "0", "IMAGEDEF", "5", "3F",      "1", "C:\\drawings\\pic.png",
                                     "0", "IMAGEDEF", "5", "3E",      "1", "../missing.png",
                                     "0", "ENDSEC",   "0", "EOF"};
    const QString path =
        orvanta::testing::writeFile(dir.filePath("pictured.dxf"), pairs.join(u'\n').toUtf8());
    const DrawingLoad load = loadDrawing(path);
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    QString why;
    QStringList warnings;
    const std::optional<QByteArray> pdf =
        renderPdfPage(load.drawing->sheets.front(), "pictured",
                      {PaperCode::Size11x17, OrientationCode::Landscape, 0.0}, &why, &warnings);
    ASSERT_TRUE(pdf) << why.toStdString();
    EXPECT_EQ(warnings, QStringList{"picture ../missing.png is not in the drawing's folder"});
    const QString written = orvanta::testing::writeFile(dir.filePath("pictured.pdf"), *pdf);
    runTool("pdftoppm", {"-r", "50", "-png", "-singlefile", written, written + "-colour"});
    const QImage page(written + "-colour.png");
    // The picture spans (10, 40) to (90, 60) of the 100 x 100 frame centred on the page.
    const QColor middle = page.pixelColor(page.width() / 2, page.height() / 2);
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
}

TEST_F(DxfFidelityTest, APictureTooLargeIsRefusedByTheSizeItDeclares)
{
    // A PNG whose header claims 100,000 pixels square: the header alone is read.
    QByteArray png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    for (const quint32 side : {100000u, 100000u}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            png += char((side >> shift) & 0xff);
        }
    }
    png += QByteArray("\x08\x02\x00\x00\x00", 5) + QByteArray(64, '\0');
    orvanta::testing::writeFile(dir.filePath("huge.png"), png);
    QStringList pairs{"0", "SECTION", "2", "ENTITIES"};
    pairs << frame(0, 0, 100, 100)
          << QStringList{"0",  "IMAGE",    "8",  "0",       "10",  "10",       "20", "40",
                         "11", "20",       "21", "0",       "12",  "0",        "22", "10",
                         "13", "4",        "23", "2",       "340", "3F",       "0",  "ENDSEC",
                         "0",  "SECTION",  "2",  "OBJECTS", "0",   "IMAGEDEF", "5",  "3F",
                         "1",  "huge.png", "0",  "ENDSEC",  "0",   "EOF"};
    EXPECT_EQ(
        warningsOf(pairs.join(u'\n').toUtf8(), dir.filePath("huge.dxf")),
        QStringList{"picture huge.png has more than the 67 million pixels a picture may have"});
}

TEST_F(DxfFidelityTest, MTextWrapsBetweenWordsOnlyAndAWideWordStandsWhole)
{
    // A box one unit wide: each word on a line of its own, none broken.
    const QStringList narrow{"0",  "MTEXT", "8", "0",  "10", "10", "20",
                             "40", "40",    "5", "41", "1",  "1",  "COM NC"};
    QStringList words;
    for (const WordBox& word :
         wordBoxes(printModel("narrow.dxf", dxfWith(frame(0, 0, 100, 50) + narrow)))) {
        words << word.word;
    }
    EXPECT_EQ(words, (QStringList{"COM", "NC"}));
}

}  // namespace

// Attribute definitions print as a CAD program plots them: in a block a constant one prints its
// value with every reference and an ordinary one nothing (its reference's attribute prints in
// its place), in model space one prints its tag; an invisible one never prints, and none is
// said to be left out. MTEXT is its group-3 pieces in file order, then group 1.
TEST_F(DxfFidelityTest, AttributeDefinitionsPrintWhereTheyWouldAndMtextKeepsItsPiecesInOrder)
{
    const auto definition = [](const QString& tag, const QString& value, int flags, double y) {
        return QStringList{"0",  "ATTDEF",  "8",  "0", "10", "0",
                           "20", number(y), "40", "5", "1",  value,
                           "3",  "Prompt",  "2",  tag, "70", QString::number(flags)};
    };
    QStringList pairs{"0", "SECTION", "2",  "HEADER",  "9",  "$INSUNITS", "70", "4",
                      "0", "ENDSEC",  "0",  "SECTION", "2",  "BLOCKS",    "0",  "BLOCK",
                      "2", "TITLE",   "70", "2",       "10", "0",         "20", "0"};
    pairs << definition("DRAWN_BY", "nobody", 0, 0) << definition("FIRM", "ACMEWORKS", 2, 10)
          << definition("SECRETTAG", "SECRETVALUE", 3, 20) << QStringList{"0", "ENDBLK"};
    pairs << QStringList{"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"};
    for (const int x : {0, 200}) {
        pairs << QStringList{"0",  "INSERT", "8",  "0",       "2",  "TITLE",
                             "66", "1",      "10", number(x), "20", "0"}
              << QStringList{"0",  "ATTRIB", "8", "0",      "10", number(x),  "20", "0",
                             "40", "5",      "1", "JSMITH", "2",  "DRAWN_BY", "70", "0"}
              << QStringList{"0", "SEQEND", "8", "0"};
    }
    pairs << definition("LOOSETAG", "loosevalue", 0, 100)
          << QStringList{"0",  "MTEXT", "8", "0",      "10", "0",       "20", "150",
                         "40", "5",     "3", "FIRST ", "3",  "SECOND ", "1",  "THIRD"}
          << QStringList{"0", "ENDSEC", "0", "EOF"};
    const QByteArray bytes = pairs.join(u'\n').toUtf8() + '\n';

    const QString pdf = printModel("attributes.dxf", bytes);
    QStringList words;
    for (const WordBox& word : wordBoxes(pdf)) {
        words << word.word;
    }
    EXPECT_EQ(words.count("ACMEWORKS"), 2) << words.join(' ').toStdString();
    EXPECT_EQ(words.count("JSMITH"), 2);
    EXPECT_EQ(words.count("LOOSETAG"), 1);
    for (const char* unseen :
         {"nobody", "DRAWN_BY", "SECRETTAG", "SECRETVALUE", "loosevalue", "FIRM", "Prompt"}) {
        EXPECT_FALSE(words.contains(unseen)) << unseen;
    }
    const qsizetype first = words.indexOf("FIRST");
    ASSERT_GE(first, 0);
    EXPECT_EQ(words.mid(first, 3), (QStringList{"FIRST", "SECOND", "THIRD"}));
    EXPECT_EQ(warningsOf(bytes, dir.filePath("attributes-warned.dxf")), QStringList());
}

// TEXT's control codes: lines toggled by %%u, %%o and %%k as thick for their text at any height,
// the old fonts' signs by number, and caret codes as control characters.
TEST_F(DxfFidelityTest, TextControlCodesDrawTheirLinesAndSignsAtEveryHeight)
{
    // The same words at two heights, framed alike: underlined, they carry a little more ink
    // than plain, as much at 2.5 units as at 100.
    const auto inkOf = [&](double height, const QString& words) {
        const QString pdf = printModel(QString("lines-%1.dxf").arg(height),
                                       dxfWith(frame(0, 0, 20 * height, 4 * height) +
                                               text(height, 1.5 * height, height, words)));
        return double(orvanta::testing::darkPixels(orvanta::testing::renderFirstPage(pdf, 50)));
    };
    const double large = inkOf(100, "%%uMMMM%%u %%kMMMM%%k") / inkOf(100, "MMMM MMMM");
    const double small = inkOf(2.5, "%%uMMMM%%u %%kMMMM%%k") / inkOf(2.5, "MMMM MMMM");
    EXPECT_GT(large, 1.02);
    EXPECT_NEAR(small / large, 1.0, 0.05);

    const QString pdf =
        printModel("signs.dxf",
                   dxfWith(frame(0, 0, 200, 40) + text(5, 20, 5, "A%%127 B%%128 C%%129 D^JE^ F")));
    const QString words = runTool("pdftotext", {pdf, "-"});
    EXPECT_TRUE(words.contains(QStringLiteral("A° B± C⌀ D"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("E^F")) || words.contains(QStringLiteral("E^ F")))
        << words.toStdString();
}

// MTEXT's inline codes as pango markup: lines and faces turned off again, colours back to the
// layer's and the block's, the signs and caret codes.
TEST(MtextMarkup, CodesTurnOffAndBackAsWritten)
{
    const Rgb red{1, 0, 0};
    const Rgb blue{0, 0, 1};
    const struct {
        const char* words;
        const char* markup;
    } cases[] = {
        {"\\LON\\lOFF", "<span underline=\"single\">ON<span underline=\"none\">OFF</span></span>"},
        {"\\OA\\oB\\KC\\kD",
         "<span overline=\"single\">A<span overline=\"none\">B<span strikethrough=\"true\">C"
         "<span strikethrough=\"false\">D</span></span></span></span>"},
        {"{\\fArial|b1|i1;X\\fArial|b0|i0;Y}",
         "<span font_family=\"Arial\" weight=\"bold\" style=\"italic\">X<span "
         "font_family=\"Arial\" weight=\"normal\" style=\"normal\">Y</span></span>"},
        {"\\C1;R\\C256;L\\C0;B",
         "<span foreground=\"#ff0000\">R<span foreground=\"#ff0000\">L<span "
         "foreground=\"#0000ff\">B</span></span></span>"},
        {"30%%d %%p1 %%c5 100%", "30° ±1 ⌀5 100%"},
        {"A^JB^IC^ D", "A\nB\tC^D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(mtextMarkup(QString::fromUtf8(c.words), 2.5, red, blue).toStdString(), c.markup);
    }
}

// Colour 7 plots black on white paper even with a pure white true colour beside it; a white
// true colour beside another colour stays white.
TEST_F(DxfFidelityTest, ColourSevenBesideAWhiteTrueColourPlotsBlack)
{
    const auto darkPixels = [&](const QString& aci) {
        QStringList lines;
        for (const double y : {0.0, 10.0, 20.0}) {
            lines << line(0, y, 100, y) << QStringList{"62", aci, "420", "16777215", "370", "100"};
        }
        return orvanta::testing::darkPixels(orvanta::testing::renderFirstPage(
            printModel("white-" + aci + ".dxf", dxfWith(lines)), 50));
    };
    EXPECT_GT(darkPixels("7"), 100);
    EXPECT_EQ(darkPixels("1"), 0);
}

// Paper space as it plots: a viewport on a layer that does not plot still shows model space; a
// viewport's target moves what it looks at; a block placed on a layer that is off hides only
// what it holds on layer 0, one on a frozen layer all of it.
TEST_F(DxfFidelityTest, ViewportsAndBlocksShowWhatTheirLayersAndTargetsLet)
{
    const QStringList layers{"0",   "SECTION", "2", "TABLES", "0",  "TABLE",  "2",  "LAYER",
                             "0",   "LAYER",   "2", "NOPLOT", "70", "0",      "62", "7",
                             "290", "0",       "0", "LAYER",  "2",  "OFF",    "70", "0",
                             "62",  "-7",      "0", "LAYER",  "2",  "FROZEN", "70", "1",
                             "62",  "7",       "0", "LAYER",  "2",  "SHOWN",  "70", "0",
                             "62",  "7",       "0", "ENDTAB", "0",  "ENDSEC"};
    const auto viewport = [](const QString& layer, double targetX, double targetY) {
        return QStringList{"0",  "VIEWPORT", "8",  "0",   "67", "1",   "10", "150",
                           "20", "100",      "40", "300", "41", "200", "69", "1"} +
               QStringList{"0",  "VIEWPORT",
                           "8",  layer,
                           "67", "1",
                           "10", "100",
                           "20", "100",
                           "40", "100",
                           "41", "100",
                           "12", "0",
                           "22", "0",
                           "17", number(targetX),
                           "27", number(targetY),
                           "45", "100",
                           "69", "2"};
    };
    const auto layoutWith = [&](const QString& layer, double targetX, double targetY) {
        QStringList pairs{"0",         "SECTION", "2", "HEADER", "9",
                          "$INSUNITS", "70",      "4", "0",      "ENDSEC"};
        pairs << layers << QStringList{"0", "SECTION", "2", "ENTITIES"}
              << text(480, 500, 10, "TARGETED") << viewport(layer, targetX, targetY)
              << QStringList{"0", "ENDSEC", "0", "EOF"};
        return pairs.join(u'\n').toUtf8() + '\n';
    };
    const auto wordsOf = [&](const QByteArray& bytes) {
        return runTool("pdftotext", {printModel("layout.dxf", bytes), "-"});
    };
    EXPECT_TRUE(wordsOf(layoutWith("NOPLOT", 500, 500)).contains("TARGETED"));
    EXPECT_TRUE(wordsOf(layoutWith("0", 500, 500)).contains("TARGETED"));
    EXPECT_FALSE(wordsOf(layoutWith("0", 0, 0)).contains("TARGETED"));

    const auto onLayer = [](QStringList entity, const QString& layer) {
        entity[entity.indexOf("8") + 1] = layer;
        return entity;
    };
    const auto blockOn = [&](const QString& layer) {
        QStringList pairs{"0",         "SECTION", "2", "HEADER", "9",
                          "$INSUNITS", "70",      "4", "0",      "ENDSEC"};
        pairs << layers << QStringList{"0",    "SECTION", "2", "BLOCKS", "0", "BLOCK", "2",
                                       "MARK", "70",      "0", "10",     "0", "20",    "0"}
              << text(0, 0, 10, "ZEROLAYER") << onLayer(text(0, 20, 10, "OWNLAYER"), "SHOWN")
              << QStringList{"0", "ENDBLK", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"}
              << line(0, -10, 100, -10)
              << QStringList{"0", "INSERT", "8", layer, "2", "MARK", "10", "0", "20", "0"}
              << QStringList{"0", "ENDSEC", "0", "EOF"};
        return pairs.join(u'\n').toUtf8() + '\n';
    };
    const QString offWords = wordsOf(blockOn("OFF"));
    EXPECT_TRUE(offWords.contains("OWNLAYER")) << offWords.toStdString();
    EXPECT_FALSE(offWords.contains("ZEROLAYER"));
    const QString frozenWords = wordsOf(blockOn("FROZEN"));
    EXPECT_FALSE(frozenWords.contains("OWNLAYER"));
    EXPECT_FALSE(frozenWords.contains("ZEROLAYER"));
}

// TEXT flagged backward (71 bit 2) runs the other way from where it stands; upside down (bit 4)
// hangs below its baseline.
TEST_F(DxfFidelityTest, TextFlaggedBackwardOrUpsideDownPrintsMirrored)
{
    // A 100 x 40 frame and 5 mm around it fill the landscape 11x17 page's printable width.
    const FittedModel fitted{0, 0, 100, 40};
    const auto inkIn = [&](const QImage& page, const QRectF& area) {
        return orvanta::testing::darkPixels(
            page, 128,
            QRectF(fitted.at(area.left(), area.bottom()), fitted.at(area.right(), area.top()))
                .normalized()
                .toRect());
    };
    const QRectF right(52, 21, 40, 7), left(8, 21, 40, 7), below(52, 12, 40, 7);
    const struct {
        const char* flags;
        const QRectF* inked;
        QList<const QRectF*> blank;
    } cases[] = {
        {"0", &right, {&left, &below}},
        {"2", &left, {&right, &below}},
        {"4", &below, {&right, &left}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        QStringList words = text(50, 20, 8, "MMMM");
        words << "71" << c.flags;
        const QImage page =
            orvanta::testing::renderFirstPage(printModel(QString("mirrored-%1.dxf").arg(c.flags),
                                                         dxfWith(frame(0, 0, 100, 40) + words)),
                                              72);
        EXPECT_GT(inkIn(page, *c.inked), 50);
        for (const QRectF* blank : c.blank) {
            EXPECT_EQ(inkIn(page, *blank), 0);
        }
    }
}

// A space is drawn in its SORTENTSTABLE's order: listed entities by their sort handles, the
// others by their own, so that what comes later covers what came before.
TEST_F(DxfFidelityTest, ASpaceIsDrawnInItsSortTablesOrder)
{
    const auto square = [](const char* handle, const char* colour, double x, double y) {
        return QStringList{"0",  "SOLID",        "5",  handle,         "8",  "0",
                           "62", colour,         "10", number(x),      "20", number(y),
                           "11", number(x + 40), "21", number(y),      "12", number(x),
                           "22", number(y + 40), "13", number(x + 40), "23", number(y + 40)};
    };
    QStringList pairs{
        "0", "SECTION",      "2", "HEADER",       "9", "$INSUNITS", "70", "4",
        "0", "ENDSEC",       "0", "SECTION",      "2", "TABLES",    "0",  "TABLE",
        "2", "BLOCK_RECORD", "0", "BLOCK_RECORD", "5", "1F",        "2",  "*Model_Space",
        "0", "ENDTAB",       "0", "ENDSEC",       "0", "SECTION",   "2",  "ENTITIES"};
    // In the file: red, green, blue; red sorts last, green (unlisted, 25) between blue (20)
    // and red (30).
    pairs << square("10", "1", 0, 0) << square("25", "3", 50, 0) << square("20", "5", 25, 0)
          << QStringList{"0",   "ENDSEC",  "0",   "SECTION",
                         "2",   "OBJECTS", "0",   "SORTENTSTABLE",
                         "5",   "40",      "100", "AcDbSortentsTable",
                         "330", "1F",      "331", "10",
                         "5",   "30",      "0",   "ENDSEC",
                         "0",   "EOF"};
    const QImage page = orvanta::testing::renderFirstPage(
        printModel("sorted.dxf", pairs.join(u'\n').toUtf8() + '\n'), 72);
    // The 90 x 40 squares and 5 mm around fill the landscape page's printable width.
    const FittedModel fitted{0, 0, 90, 40};
    // The page renders grey: red, green and blue by their lightness (76, 150 and 29).
    const auto greyAt = [&](double x, double y) {
        return qGray(page.pixel(fitted.at(x, y).toPoint()));
    };
    EXPECT_NEAR(greyAt(32, 20), 76, 3) << "red over blue";
    EXPECT_NEAR(greyAt(58, 20), 150, 3) << "green over blue";
}

// A sheet whose drawing lies wholly where the paper does not reach says it printed blank.
TEST_F(DxfFidelityTest, ASheetWhoseDrawingMissesThePaperSaysItPrintedBlank)
{
    const auto warningsAtOneToOne = [&](const QStringList& entities) {
        const DrawingLoad load = loadDrawing(
            orvanta::testing::writeFile(dir.filePath("corners.dxf"), dxfWith(entities)));
        EXPECT_TRUE(load.drawing) << load.error.toStdString();
        QString why;
        QStringList warnings;
        EXPECT_TRUE(renderPdfPage(load.drawing->sheets.front(), "corners",
                                  {PaperCode::Letter, OrientationCode::Portrait, 1.0}, &why,
                                  &warnings))
            << why.toStdString();
        return warnings.join(u'|');
    };
    const auto circle = [](double x, double y) {
        return QStringList{"0", "CIRCLE", "8", "0", "10", number(x), "20", number(y), "40", "5"};
    };
    // Letter at 1:1 shows the middle 216 x 279 mm of the 1000 mm sheet.
    const QString corners = warningsAtOneToOne(circle(0, 0) + circle(1000, 1000));
    EXPECT_TRUE(corners.contains("printed blank: nothing of the drawing lands on the paper"))
        << corners.toStdString();
    const QString middle = warningsAtOneToOne(circle(0, 0) + circle(1000, 1000) + circle(500, 500));
    EXPECT_FALSE(middle.contains("printed blank")) << middle.toStdString();
    EXPECT_TRUE(middle.contains("drawn only in part"));
}

// An ELLIPSE's minor axis is the normal crossed with its major axis, in 3D, seen from above.
TEST_F(DxfFidelityTest, AnEllipseInATiltedPlaneIsSeenFromAbove)
{
    const auto sheetOf = [&](const char* ny, const char* nz) {
        const QStringList ellipse{"0",   "ELLIPSE", "8",   "0", "10",  "0", "20", "0",
                                  "11",  "50",      "21",  "0", "31",  "0", "40", "1",
                                  "210", "0",       "220", ny,  "230", nz};
        const DrawingLoad load =
            loadDrawing(orvanta::testing::writeFile(dir.filePath("ellipse.dxf"), dxfWith(ellipse)));
        EXPECT_TRUE(load.drawing) << load.error.toStdString();
        return load.drawing ? load.drawing->sheets.front().sizeMm : QSizeF();
    };
    // Tilted 45 degrees about x: 100 by 70.7, and 5 mm around.
    const QSizeF tilted = sheetOf("-0.70710678118654757", "0.70710678118654757");
    EXPECT_NEAR(tilted.width(), 110, 0.5);
    EXPECT_NEAR(tilted.height(), 80.71, 0.5);
    // Standing upright facing y: a line 100 long, which prints as one.
    EXPECT_LT(sheetOf("1", "0").height(), 30);
    const QImage page = orvanta::testing::renderFirstPage(
        printModel("upright.dxf", dxfWith({"0", "ELLIPSE", "8", "0", "10", "0", "20", "0", "11",
                                           "50", "21", "0", "40", "1", "220", "1", "230", "0"})),
        50);
    EXPECT_TRUE(orvanta::testing::anyNear(page, QPoint(page.width() / 2, page.height() / 2),
                                          [](int gray) { return gray < 200; }));
}

// MTEXT lies in the plane of its extrusion, along its direction, seen from above.
TEST_F(DxfFidelityTest, MtextInATiltedPlaneIsSeenFromAbove)
{
    const auto sheetOf = [&](const QStringList& plane) {
        QStringList words{"0",  "MTEXT", "8",      "0",  "10", "0",  "20", "0",  "40",
                          "10", "1",     "TILTED", "11", "1",  "21", "0",  "31", "0"};
        const QByteArray bytes = dxfWith(words + plane);
        const DrawingLoad load =
            loadDrawing(orvanta::testing::writeFile(dir.filePath("mtext.dxf"), bytes));
        EXPECT_TRUE(load.drawing) << load.error.toStdString();
        EXPECT_TRUE(
            runTool("pdftotext", {printModel("mtext-print.dxf", bytes), "-"}).contains("TILTED"));
        return load.drawing ? load.drawing->sheets.front().sizeMm : QSizeF();
    };
    const QSizeF flat = sheetOf({});
    const QSizeF tilted =
        sheetOf({"210", "0", "220", "-0.70710678118654757", "230", "0.70710678118654757"});
    // Its 17 units of lines come out 12 tall; its width stays.
    EXPECT_NEAR(flat.height() - tilted.height(), 17 * (1 - std::sqrt(0.5)), 0.5);
    EXPECT_NEAR(tilted.width(), flat.width(), 0.5);
}

// An MLINE prints as its elements, each where its offsets along the miters put it, in the
// colour its style gives it.
TEST_F(DxfFidelityTest, AMultilinePrintsItsElementsInTheirStylesColours)
{
    QStringList pairs{"0",  "SECTION", "2",   "HEADER",  "9",  "$INSUNITS", "70", "4",
                      "0",  "ENDSEC",  "0",   "SECTION", "2",  "ENTITIES",  "0",  "MLINE",
                      "8",  "0",       "370", "100",     "2",  "TWO",       "40", "1",
                      "70", "0",       "71",  "0",       "72", "3",         "73", "2",
                      "10", "0",       "20",  "0",       "30", "0"};
    for (const int x : {0, 50, 100}) {
        pairs << QStringList{"11", number(x), "21", "0",  "31", "0",  "12", "1",  "22",
                             "0",  "32",      "0",  "13", "0",  "23", "1",  "33", "0"}
              << QStringList{"74", "2", "41", "5", "41", "0", "75", "0"}
              << QStringList{"74", "2", "41", "-5", "41", "0", "75", "0"};
    }
    pairs << QStringList{"0",          "ENDSEC",  "0",       "SECTION", "2",   "OBJECTS", "0",
                         "MLINESTYLE", "5",       "30",      "2",       "TWO", "70",      "0",
                         "62",         "256",     "71",      "2",       "49",  "5",       "62",
                         "1",          "6",       "BYLAYER", "49",      "-5",  "62",      "5",
                         "6",          "BYLAYER", "0",       "ENDSEC",  "0",   "EOF"};
    const QImage page = orvanta::testing::renderFirstPage(
        printModel("multiline.dxf", pairs.join(u'\n').toUtf8() + '\n'), 72);
    // 100 x 10 and 5 mm around fill the landscape page's printable width.
    const FittedModel fitted{0, -5, 100, 5};
    const auto greyAt = [&](double x, double y) {
        return qGray(page.pixel(fitted.at(x, y).toPoint()));
    };
    EXPECT_NEAR(greyAt(50, 5), 76, 4) << "red along the top";
    EXPECT_NEAR(greyAt(50, -5), 29, 4) << "blue along the bottom";
    EXPECT_GT(greyAt(50, 0), 250) << "nothing between";
}

// MTEXT in columns wraps at the column's width and fills the first column to its height before
// the next, a gutter to the right: from its embedded object, or from older files' extended data.
TEST_F(DxfFidelityTest, MtextInColumnsFillsTheFirstColumnFirst)
{
    const QStringList words{
        "0",  "MTEXT", "8",  "0",   "10", "0", "20", "0",
        "40", "5",     "41", "100", "71", "1", "1",  "ALPHA BRAVO CHARLIE DELTA"};
    const QStringList embedded{"101", "Embedded Object",
                               "70",  "1",
                               "10",  "1",
                               "20",  "0",
                               "11",  "0",
                               "21",  "0",
                               "40",  "100",
                               "41",  "0",
                               "71",  "2",
                               "72",  "2",
                               "44",  "30",
                               "45",  "5",
                               "73",  "0",
                               "46",  "20"};
    const QStringList extended{"1001", "ACAD", "1000", "ACAD_MTEXT_COLUMN_INFO_BEGIN",
                               "1070", "75",   "1070", "2",
                               "1070", "76",   "1070", "2",
                               "1070", "48",   "1040", "30",
                               "1070", "49",   "1040", "5",
                               "1070", "50",   "1070", "1",
                               "1040", "20",   "1000", "ACAD_MTEXT_COLUMN_INFO_END"};
    for (const QStringList* columns : {&embedded, &extended}) {
        SCOPED_TRACE(columns == &embedded ? "embedded object" : "extended data");
        const QString pdf =
            printModel("columns.dxf", dxfWith(frame(-10, -50, 140, 10) + words + *columns));
        QHash<QString, QRectF> boxes;
        for (const WordBox& word : wordBoxes(pdf)) {
            boxes.insert(word.word, word.box);
        }
        ASSERT_EQ(boxes.size(), 4) << boxes.keys().join(' ').toStdString();
        // 150 x 60 and 5 mm around fill the landscape page's printable width.
        const double pointsPerUnit = (17 * 72 - 20) / 160.0;
        EXPECT_NEAR(boxes["BRAVO"].left(), boxes["ALPHA"].left(), 1);
        EXPECT_GT(boxes["BRAVO"].top(), boxes["ALPHA"].bottom() - 1);
        EXPECT_NEAR(boxes["CHARLIE"].left() - boxes["ALPHA"].left(), 35 * pointsPerUnit,
                    2 * pointsPerUnit);
        EXPECT_NEAR(boxes["CHARLIE"].top(), boxes["ALPHA"].top(), 1);
    }
}

// An empty MTEXT paragraph is one line of its height.
TEST_F(DxfFidelityTest, AnEmptyMtextParagraphIsOneLine)
{
    const auto gapOf = [&](const QString& words) {
        const QString pdf = printModel(
            "paragraphs.dxf",
            dxfWith(frame(-10, -60, 100, 10) + QStringList{"0", "MTEXT", "8", "0", "10", "0", "20",
                                                           "0", "40", "5", "71", "1", "1", words}));
        QHash<QString, QRectF> boxes;
        for (const WordBox& word : wordBoxes(pdf)) {
            boxes.insert(word.word, word.box);
        }
        return boxes.value("LAST").top() - boxes.value("FIRST").top();
    };
    const double oneLine = gapOf("FIRST\\PLAST");
    EXPECT_GT(oneLine, 0);
    EXPECT_NEAR(gapOf("FIRST\\P\\PLAST"), 2 * oneLine, 0.05 * oneLine);
}

// A layout's sheet is placed by its page setup's margins, taken from the paper's edges the
// sheet stands on once its plot is turned: a quarter turn puts its left on the paper's bottom
// margin and its bottom on the paper's right.
TEST_F(DxfFidelityTest, ALayoutIsPlacedByTheMarginsOfItsTurnedPaper)
{
    // A4 fed portrait, turned a quarter: a 297 x 210 sheet. Margins left 5, bottom 10, right
    // 20, top 30; paper space's origin stands 10 from the sheet's left and 20 from its bottom.
    const QStringList pairs{"0",   "SECTION",
                            "2",   "HEADER",
                            "9",   "$INSUNITS",
                            "70",  "4",
                            "0",   "ENDSEC",
                            "0",   "SECTION",
                            "2",   "TABLES",
                            "0",   "TABLE",
                            "2",   "BLOCK_RECORD",
                            "0",   "BLOCK_RECORD",
                            "5",   "1E",
                            "2",   "*Paper_Space",
                            "0",   "ENDTAB",
                            "0",   "ENDSEC",
                            "0",   "SECTION",
                            "2",   "ENTITIES",
                            "0",   "LINE",
                            "8",   "0",
                            "67",  "1",
                            "10",  "0",
                            "20",  "0",
                            "11",  "50",
                            "21",  "0",
                            "0",   "LINE",
                            "8",   "0",
                            "67",  "1",
                            "10",  "0",
                            "20",  "0",
                            "11",  "0",
                            "21",  "50",
                            "0",   "ENDSEC",
                            "0",   "SECTION",
                            "2",   "OBJECTS",
                            "0",   "LAYOUT",
                            "100", "AcDbPlotSettings",
                            "40",  "5",
                            "41",  "10",
                            "42",  "20",
                            "43",  "30",
                            "44",  "210",
                            "45",  "297",
                            "72",  "1",
                            "73",  "1",
                            "100", "AcDbLayout",
                            "1",   "Turned",
                            "71",  "1",
                            "330", "1E",
                            "0",   "ENDSEC",
                            "0",   "EOF"};
    const DrawingLoad load = loadDrawing(
        orvanta::testing::writeFile(dir.filePath("turned.dxf"), pairs.join(u'\n').toUtf8() + '\n'));
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    const Sheet& sheet = load.drawing->sheets.front();
    EXPECT_NEAR(sheet.sizeMm.width(), 297, 0.5);
    EXPECT_NEAR(sheet.sizeMm.height(), 210, 0.5);
    // Printed at 1:1 on its own paper: the corner of the two lines, in millimetres.
    constexpr int dpi = 100;
    const QImage page = orvanta::testing::renderFirstPage(
        orvanta::testing::printSheet(sheet, dir.filePath("turned.pdf"), "turned",
                                     {PaperCode::SheetOwn, OrientationCode::SheetOwn, 1.0}),
        dpi);
    const auto dark = [&](double x, double yFromBottom) {
        return orvanta::testing::anyNear(
            page, QPoint(qRound(x / 25.4 * dpi), qRound((210 - yFromBottom) / 25.4 * dpi)),
            [](int gray) { return gray < 160; });
    };
    EXPECT_TRUE(dark(10 + 25, 20)) << "the line along paper space's x axis";
    EXPECT_TRUE(dark(10, 20 + 25)) << "the line along its y axis";
    EXPECT_FALSE(dark(5 + 25, 10)) << "not by the margins as the paper is fed";
}

// A block placed in a tilted plane is mapped in 3D before it is seen from above: its base
// point's height, its z scale and the heights of what it holds count.
TEST_F(DxfFidelityTest, ABlockPlacedInATiltedPlaneIsMappedInThreeDimensions)
{
    // Facing x: the block's x runs along the drawing's y, its z along the drawing's x. Its
    // circle stands edge-on at the base height; its line, 20 above the base point at 10 and
    // scaled 2 in z, stands at x = 20.
    QStringList pairs{
        "0",  "SECTION",  "2",  "HEADER", "9",   "$INSUNITS", "70",  "4",      "0",   "ENDSEC",
        "0",  "SECTION",  "2",  "BLOCKS", "0",   "BLOCK",     "2",   "TALL",   "70",  "0",
        "10", "0",        "20", "0",      "30",  "10",        "0",   "CIRCLE", "8",   "0",
        "10", "0",        "20", "0",      "30",  "10",        "40",  "10",     "0",   "LINE",
        "8",  "0",        "10", "0",      "20",  "0",         "30",  "20",     "11",  "5",
        "21", "0",        "31", "20",     "0",   "ENDBLK",    "0",   "ENDSEC", "0",   "SECTION",
        "2",  "ENTITIES", "0",  "CIRCLE", "8",   "0",         "10",  "-30",    "20",  "0",
        "40", "1",        "0",  "INSERT", "8",   "0",         "2",   "TALL",   "10",  "0",
        "20", "0",        "43", "2",      "210", "1",         "220", "0",      "230", "0",
        "0",  "ENDSEC",   "0",  "EOF"};
    const DrawingLoad load = loadDrawing(
        orvanta::testing::writeFile(dir.filePath("tall.dxf"), pairs.join(u'\n').toUtf8() + '\n'));
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    const QSizeF size = load.drawing->sheets.front().sizeMm;
    // From the model's circle at -31 to the line at 20, and the edge-on circle 20 tall; 5 mm
    // around.
    EXPECT_NEAR(size.width(), 51 + 10, 1);
    EXPECT_NEAR(size.height(), 20 + 10, 1);
    // And it prints, the edge-on circle a line.
    const QImage page = orvanta::testing::renderFirstPage(
        printModel("tall-print.dxf", pairs.join(u'\n').toUtf8() + '\n'), 50);
    EXPECT_FALSE(page.isNull());
}

// A drawing of many entities writes its plain lines itself, beneath what cairo draws: its page
// must look as a small drawing's page does, whichever of lines, text and fills lies over which.
// The same layout is printed from a small drawing and from one with ten thousand more entities
// that its viewport does not show.
TEST_F(DxfFidelityTest, ALargeDrawingsPageLooksAsASmallOnesWhateverLiesOverWhat)
{
    const auto coloured = [](QStringList entity, int aci, int weight) {
        return entity << "62" << QString::number(aci) << "370" << QString::number(weight);
    };
    QStringList shown;
    // Red under the blue text, a green line over the text, magenta over the green, a red
    // line over a cyan fill; black shapes apart; a line the viewport cuts; one that runs off
    // as far as cairo reaches.
    shown << coloured(line(5, 50, 95, 50), 1, 100) << coloured(text(8, 44, 12, "WWWWWW"), 5, 0)
          << coloured(line(5, 48, 95, 48), 3, 200) << coloured(line(5, 40, 95, 56), 6, 200)
          << coloured({"0",  "SOLID", "8",  "0",  "10", "60", "20", "10", "11", "90",
                       "21", "10",    "12", "60", "22", "25", "13", "90", "23", "25"},
                      4, 0)
          << coloured(line(55, 18, 95, 18), 1, 100)
          << coloured({"0", "CIRCLE", "8", "0", "10", "20", "20", "15", "40", "6"}, 7, 50)
          << coloured(
                 {"0", "ARC", "8", "0", "10", "40", "20", "15", "40", "6", "50", "0", "51", "200"},
                 3, 50)
          << coloured(
                 {"0",  "LWPOLYLINE", "8",  "0",  "90", "4",  "70", "1",  "10", "10", "20", "70",
                  "10", "30",         "20", "70", "10", "30", "20", "90", "10", "10", "20", "90"},
                 7, 35)
          << coloured({"0", "POINT", "8", "0", "10", "50", "20", "80"}, 7, 100)
          << coloured(line(-50, 95, 150, 97), 7, 50) << coloured(line(50, 5, 1e12, 6), 7, 25);
    const QStringList viewports{"0",  "VIEWPORT", "8",  "0",   "67", "1",   "10", "150",
                                "20", "100",      "40", "300", "41", "200", "69", "1",
                                "0",  "VIEWPORT", "8",  "0",   "67", "1",   "10", "100",
                                "20", "100",      "40", "100", "41", "100", "12", "50",
                                "22", "50",       "45", "100", "69", "2"};
    QStringList unseen;
    for (int i = 0; i < 10000; ++i) {
        unseen << QStringList{
            "0", "POINT", "8", "0", "10", number(5000 + i % 100), "20", number(5000 + i / 100)};
    }
    const QString small = printModel("small.dxf", dxfWith(shown + viewports));
    const QString large = printModel("large.dxf", dxfWith(shown + unseen + viewports));
    ASSERT_FALSE(small.isEmpty());
    ASSERT_FALSE(large.isEmpty());
    // The large page carries strokes of its own beside cairo's content; the small one does not.
    const auto contentStreams = [](const QString& pdf) {
        const QString pages = runTool("qpdf", {"--show-pages", pdf});
        return pages.mid(pages.indexOf("content:")).count(" R");
    };
    EXPECT_EQ(contentStreams(small), 1);
    EXPECT_EQ(contentStreams(large), 2);
    EXPECT_TRUE(
        runTool("qpdf", {"--check", large}).contains("No syntax or stream encoding errors"));

    const QImage expected = orvanta::testing::renderFirstPage(small, 100);
    const QImage actual = orvanta::testing::renderFirstPage(large, 100);
    ASSERT_EQ(expected.size(), actual.size());
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            differing += std::abs(qGray(expected.pixel(x, y)) - qGray(actual.pixel(x, y))) > 40;
        }
    }
    EXPECT_GT(orvanta::testing::darkPixels(expected), 5000);
    EXPECT_LE(differing, 20);
}
