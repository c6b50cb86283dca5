// SPDX-License-Identifier: Apache-2.0
// DXF drawings as the host reads and prints them, so far model space: told by content, what
// prints (and what hidden layers keep back), and damaged files refused with where.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLineF>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>

#include "formats/format_registry.h"
#include "formats/sheet_page.h"
#include "host/pdf_rendering.h"
#include "host/sheet_files.h"
#include "model/drawing.h"

namespace {

using namespace orvanta;
using orvanta::testing::runTool;

// Group-code pairs, one a line each: code, value, code, value...
QByteArray dxf(const QStringList& pairs)
{
    return pairs.join(u'\n').toUtf8() + '\n';
}

const QStringList kHeader = {
    "999", "made by a test", "0", "SECTION",   "2",  "HEADER", "9", "$ACADVER",
    "1",   "AC1027",         "9", "$INSUNITS", "70", "4",      "0", "ENDSEC"};

QStringList layer(const QString& name, int colour, int flags = 0)
{
    return {"0", "LAYER", "2", name, "70", QString::number(flags), "62", QString::number(colour)};
}

QStringList text(const QString& layerName, double x, double y, const QString& words)
{
    return {"0",  "TEXT", "8", layerName, "10", QString::number(x), "20", QString::number(y),
            "40", "10",   "1", words};
}

// A plan on a visible layer, with words on layers that must not print.
QByteArray plan()
{
    QStringList pairs = kHeader;
    pairs << QStringList{"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER"};
    pairs << layer("WALLS", 1) << layer("HIDDEN", -3) << layer("FROZEN", 3, 1);
    pairs << QStringList{"0", "ENDTAB", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"};
    pairs << QStringList{"0", "LINE", "8", "WALLS", "10", "0", "20", "0", "11", "400", "21", "0"};
    pairs << QStringList{"0", "CIRCLE", "8", "WALLS", "10", "200", "20", "150", "40", "50"};
    pairs << QStringList{"0",  "LWPOLYLINE", "8",  "WALLS", "90", "3",  "70", "1",
                         "10", "0",          "20", "250",   "42", "1",  "10", "100",
                         "20", "250",        "10", "100",   "20", "300"};
    pairs << text("WALLS", 20, 30, "GROUND FLOOR")
          << text("WALLS", 20, 200, "CAF\\U+00C9 \\U+0411AR")
          << text("HIDDEN", 20, 60, "SECRET NOTE") << text("FROZEN", 20, 90, "FROZEN NOTE")
          << text("Defpoints", 20, 120, "DEF NOTE");
    pairs << QStringList{"0",  "MTEXT", "8",  "WALLS", "10", "250",
                         "20", "30",    "40", "8",     "1",  "{\\fArial|b1;UPPER}\\PSECOND LINE"};
    pairs << QStringList{"0", "ENDSEC", "0", "EOF"};
    return dxf(pairs);
}

QStringList insert(const QString& block, const QString& layerName, double x, double y,
                   double rotation = 0, int columns = 1, double spacing = 0)
{
    return {"0",  "INSERT",
            "2",  block,
            "8",  layerName,
            "10", QString::number(x),
            "20", QString::number(y),
            "50", QString::number(rotation),
            "70", QString::number(columns),
            "44", QString::number(spacing)};
}

// A door block placed three times (once turned, twice in a row of columns), a block that inserts
// itself, two that insert each other (block names are the same in any case), and a block placing
// the door inside another.
QByteArray blocks()
{
    QStringList pairs = kHeader;
    pairs << QStringList{"0", "SECTION", "2", "BLOCKS"};
    pairs << QStringList{"0", "BLOCK", "2", "DOOR", "10", "0", "20", "0"};
    pairs << QStringList{"0", "LINE", "8", "0", "10", "0", "20", "0", "11", "10", "21", "0"};
    pairs << text("0", 0, 2, "DOOR");
    pairs << QStringList{"0", "ENDBLK"};
    pairs << QStringList{"0", "BLOCK", "2", "LOOP", "10", "0", "20", "0"};
    pairs << text("0", 0, 0, "LOOP") << insert("LOOP", "0", 5, 5);
    pairs << QStringList{"0", "ENDBLK"};
    // Two blocks that insert each other: each is drawn once along the chain.
    pairs << QStringList{"0", "BLOCK", "2", "PING", "10", "0", "20", "0"};
    pairs << text("0", 0, 0, "PING") << insert("pong", "0", 20, 0);
    pairs << QStringList{"0", "ENDBLK"};
    pairs << QStringList{"0", "BLOCK", "2", "PONG", "10", "0", "20", "0"};
    pairs << text("0", 0, 0, "PONG") << insert("PING", "0", 20, 0);
    pairs << QStringList{"0", "ENDBLK"};
    pairs << QStringList{"0", "BLOCK", "2", "ROOM", "10", "0", "20", "0"};
    pairs << insert("DOOR", "0", 100, 0);
    pairs << QStringList{"0", "ENDBLK"};
    // A dimension's geometry block, with its measurement as text, and an attribute's value.
    pairs << QStringList{"0", "BLOCK", "2", "*D1", "10", "0", "20", "0"}
          << text("0", 50, 50, "1250") << QStringList{"0", "ENDBLK"};
    pairs << QStringList{"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"};
    pairs << QStringList{"0", "DIMENSION", "8", "0", "2", "*D1", "10", "0", "20", "0"};
    pairs << QStringList{"0", "ATTRIB", "8", "0", "10", "10", "20", "10", "40", "5", "1", "D-101"};
    pairs << QStringList{"0",  "LEADER", "8",  "0",  "10", "0",  "20", "0",
                         "10", "30",     "20", "30", "10", "60", "20", "30"};
    pairs << insert("DOOR", "0", 0, 0) << insert("DOOR", "0", 200, 0, 90)
          << insert("DOOR", "0", 0, 100, 0, 2, 150) << insert("LOOP", "0", 300, 300)
          << insert("ROOM", "0", 0, 200) << insert("PING", "0", 250, 250);
    pairs << QStringList{"0", "ENDSEC", "0", "EOF"};
    return dxf(pairs);
}

class DxfDrawingTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString write(const QString& name, const QByteArray& bytes)
    {
        return orvanta::testing::writeFile(dir.filePath(name), bytes);
    }

    // A drawing of these lines in model space, printed fitted on Letter: the PDF file's path.
    QString printedLines(const QString& name, const QList<QLineF>& lines)
    {
        QStringList pairs = kHeader;
        pairs << QStringList{"0", "SECTION", "2", "ENTITIES"};
        for (const QLineF& line : lines) {
            pairs << QStringList{"0",  "LINE",
                                 "8",  "0",
                                 "10", QString::number(line.x1()),
                                 "20", QString::number(line.y1()),
                                 "11", QString::number(line.x2()),
                                 "21", QString::number(line.y2())};
        }
        pairs << QStringList{"0", "ENDSEC", "0", "EOF"};
        const DrawingLoad load = loadDrawing(write(name + QStringLiteral(".dxf"), dxf(pairs)));
        EXPECT_TRUE(load.drawing) << load.error.toStdString();
        return load.drawing
                   ? orvanta::testing::printSheet(
                         load.drawing->sheets.front(), dir.filePath(name + QStringLiteral(".pdf")),
                         name, {PaperCode::Letter, OrientationCode::Landscape, 0.0})
                   : QString();
    }

    // The words pdftotext finds on the sheet printed fitted to the paper.
    QString printedWords(const Sheet& sheet, const QString& name,
                         PaperCode paper = PaperCode::Size11x17)
    {
        const QString pdf =
            orvanta::testing::printSheet(sheet, dir.filePath(name + QStringLiteral(".pdf")), name,
                                         {paper, OrientationCode::Landscape, 0.0});
        return runTool("pdftotext", {pdf, "-"});
    }
};

TEST_F(DxfDrawingTest, ModelSpacePrintsAsOneSheetWithoutItsHiddenLayers)
{
    // Told by content: the name says nothing.
    const DrawingLoad load = loadDrawing(write("plan.drw", plan()));
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    ASSERT_EQ(load.drawing->sheets.size(), 1);
    const Sheet& sheet = load.drawing->sheets.front();
    EXPECT_EQ(sheet.name, "Model");
    // The extents of what prints, in millimetres ($INSUNITS 4), and 5 mm around them.
    EXPECT_NEAR(sheet.sizeMm.width(), 410, 1);
    EXPECT_NEAR(sheet.sizeMm.height(), 310, 1);

    const QString words = printedWords(sheet, "plan.drw");
    EXPECT_TRUE(words.contains("GROUND FLOOR")) << words.toStdString();
    EXPECT_TRUE(words.contains("UPPER")) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("CAFÉ БAR"))) << words.toStdString();
    EXPECT_TRUE(words.contains("SECOND LINE")) << words.toStdString();
    for (const char* hidden : {"SECRET NOTE", "FROZEN NOTE", "DEF NOTE"}) {
        EXPECT_FALSE(words.contains(hidden)) << hidden;
    }
    EXPECT_EQ(
        runTool("pdfimages", {"-list", dir.filePath("plan.drw.pdf")}).count(QLatin1Char('\n')), 2);
}

TEST_F(DxfDrawingTest, BlocksArePlacedWhereTheyAreInsertedAndASelfInsertingOneEnds)
{
    const DrawingLoad load = loadDrawing(write("blocks.dxf", blocks()));
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    const QString words = printedWords(load.drawing->sheets.front(), "blocks.dxf");
    // Five doors: two alone, two in a row, one inside the room; the loop drawn once.
    EXPECT_EQ(words.count("DOOR"), 5) << words.toStdString();
    EXPECT_EQ(words.count("LOOP"), 1) << words.toStdString();
    EXPECT_EQ(words.count("PING"), 1) << words.toStdString();
    EXPECT_EQ(words.count("PONG"), 1) << words.toStdString();
    EXPECT_TRUE(words.contains("1250")) << "the dimension's text";
    EXPECT_TRUE(words.contains("D-101")) << "the attribute's value";
    // The extents reach the room's door at (100, 200) and the loop at (300, 300).
    const Sheet& sheet = load.drawing->sheets.front();
    EXPECT_GE(sheet.sizeMm.width(), 300);
    EXPECT_GE(sheet.sizeMm.height(), 300);
}

TEST_F(DxfDrawingTest, DamagedFilesSayWhereAndNeverHang)
{
    const QByteArray whole = plan();
    const QList<QByteArray> lines = whole.split('\n');
    QByteArray truncated;
    for (qsizetype i = 0; i < 60; ++i) {
        truncated += lines[i] + '\n';
    }
    QByteArray badCode = whole;
    badCode.replace("\n10\n0\n20\n0\n11\n", "\nten\n0\n20\n0\n11\n");
    const struct {
        QString file;
        QByteArray content;
        QString reason;
    } cases[] = {
        {"truncated.dxf", truncated,
         "the DXF file is damaged near line 59: it ends before its EOF"},
        {"bad-code.dxf", badCode, "the DXF file is damaged near line "},
        {"nan.dxf", QByteArray(whole).replace("\n11\n400\n", "\n11\nnan\n"), QString()},
        {"far.dxf", QByteArray(whole).replace("\n11\n400\n", "\n11\n1e300\n"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const DrawingLoad load = loadDrawing(write(c.file, c.content));
        if (c.reason.isEmpty()) {
            // An entity whose coordinate is not a number, or beyond any sheet, is left out; the
            // rest prints, on a sheet no larger than it.
            ASSERT_TRUE(load.drawing) << load.error.toStdString();
            EXPECT_LT(load.drawing->sheets.front().sizeMm.width(), 1000);
            continue;
        }
        EXPECT_FALSE(load.drawing);
        EXPECT_TRUE(load.error.startsWith(c.reason)) << load.error.toStdString();
    }
}

TEST_F(DxfDrawingTest, BlocksNestSixteenDeepAtMost)
{
    // B0 holds the words L0 and inserts B1, which holds L1 and inserts B2, and so on to B19.
    QStringList pairs = kHeader;
    pairs << QStringList{"0", "SECTION", "2", "BLOCKS"};
    for (int depth = 0; depth < 20; ++depth) {
        pairs << QStringList{"0",  "BLOCK", "2",  QStringLiteral("B%1").arg(depth),
                             "10", "0",     "20", "0"}
              << text("0", 0, 0, QStringLiteral("L%1").arg(depth))
              << insert(QStringLiteral("B%1").arg(depth + 1), "0", 0, 12)
              << QStringList{"0", "ENDBLK"};
    }
    pairs << QStringList{"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"} << insert("B0", "0", 0, 0)
          << QStringList{"0", "ENDSEC", "0", "EOF"};
    const DrawingLoad load = loadDrawing(write("deep.dxf", dxf(pairs)));
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    const QString words = printedWords(load.drawing->sheets.front(), "deep.dxf");
    EXPECT_TRUE(words.contains(QStringLiteral("L15"))) << words.toStdString();
    EXPECT_FALSE(words.contains(QStringLiteral("L16"))) << words.toStdString();
}

TEST_F(DxfDrawingTest, AViewportInModelSpaceShowsNothing)
{
    // A viewport belongs to paper space; one in model space would show itself inside itself.
    QStringList pairs = kHeader;
    pairs << QStringList{"0", "SECTION", "2", "ENTITIES"} << text("0", 0, 0, "MODEL")
          << QStringList{"0",   "VIEWPORT", "10", "50", "20", "50", "40", "100", "41",
                         "100", "12",       "0",  "22", "0",  "45", "50", "69",  "2"}
          << QStringList{"0", "ENDSEC", "0", "EOF"};
    const DrawingLoad load = loadDrawing(write("model-viewport.dxf", dxf(pairs)));
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    const QString words =
        printedWords(load.drawing->sheets.front(), "model-viewport.dxf", PaperCode::Letter);
    EXPECT_EQ(words.count(QStringLiteral("MODEL")), 1);
}

TEST_F(DxfDrawingTest, ALeaderEndsInAnArrowheadAsLongAsItsDimensionStyleSays)
{
    // The header's size, the leader's style's, and the leader's own override of its style's:
    // 5 mm each time.
    const QStringList leader{"0",  "LEADER", "8",  "0",  "10", "0",  "20", "25",
                             "10", "50",     "20", "25", "10", "80", "20", "40"};
    const QStringList styles{"0",        "SECTION", "2",        "TABLES",   "0",     "TABLE", "2",
                             "DIMSTYLE", "0",       "DIMSTYLE", "2",        "FIVE",  "41",    "2.5",
                             "40",       "2",       "0",        "DIMSTYLE", "2",     "TINY",  "41",
                             "0.2",      "0",       "ENDTAB",   "0",        "ENDSEC"};
    const struct {
        const char* name;
        QString headerArrow;
        QStringList tables;
        QStringList leaderFields;
    } cases[] = {
        {"header", "5", {}, {}},
        {"style", "0.18", styles, {"3", "FIVE"}},
        {"override",
         "0.18",
         styles,
         {"3", "TINY", "1001", "ACAD", "1000", "DSTYLE", "1002", "{", "1070", "41", "1040", "5",
          "1002", "}"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList pairs = {"0",  "SECTION", "2",  "HEADER",      "9",  "$INSUNITS", "70", "4",
                             "9",  "$DIMASZ", "40", c.headerArrow, "9",  "$LIMMIN",   "10", "0",
                             "20", "0",       "9",  "$LIMMAX",     "10", "100",       "20", "50",
                             "0",  "ENDSEC"};
        pairs << c.tables << QStringList{"0", "SECTION", "2", "ENTITIES"} << leader
              << c.leaderFields << QStringList{"0", "ENDSEC", "0", "EOF"};
        const DrawingLoad load = loadDrawing(write("leader.dxf", dxf(pairs)));
        ASSERT_TRUE(load.drawing) << load.error.toStdString();
        const QString pdf = orvanta::testing::printSheet(
            load.drawing->sheets.front(), dir.filePath("leader.pdf"), "leader.dxf",
            {PaperCode::Letter, OrientationCode::Landscape, 1.0});
        constexpr int dpi = 300;
        const QImage page = orvanta::testing::renderFirstPage(pdf, dpi);
        // The 100 x 50 sheet centred on the landscape letter page; drawing (x, y) in pixels.
        const auto at = [&](double x, double y) {
            return QPoint(qRound(((279.4 - 100) / 2 + x) / 25.4 * dpi),
                          qRound(((215.9 - 50) / 2 + 50 - y) / 25.4 * dpi));
        };
        const auto dark = [&](const QPoint& p) { return qGray(page.pixel(p)) < 128; };
        // Half a millimetre off the line, 3.5 mm from the tip: inside the 5 mm arrowhead, which
        // is a third as wide as it is long; a millimetre further out, paper.
        EXPECT_TRUE(dark(at(3.5, 25.45)));
        EXPECT_TRUE(dark(at(3.5, 24.55)));
        EXPECT_FALSE(dark(at(3.5, 26.5)));
        EXPECT_FALSE(dark(at(20, 25.45))) << "the line itself is thin";
    }
}

}  // namespace

namespace {

// A model-space drawing: these header variables (name, code, value), then a rectangle outline
// from (0, 0) to size; the header is closed early and its variables follow it, as one writer
// does, where loose is set.
QByteArray outline(const QList<QStringList>& variables, QSizeF size, bool loose = false)
{
    QStringList header;
    for (const QStringList& variable : variables) {
        header << "9" << variable;
    }
    QStringList pairs = {"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1015"};
    if (loose) {
        pairs << QStringList{"9", "$HANDSEED", "5", "FFFF", "0", "ENDSEC"} << header;
    } else {
        pairs << header << QStringList{"0", "ENDSEC"};
    }
    const QString w = QString::number(size.width());
    const QString h = QString::number(size.height());
    pairs << QStringList{"0",  "SECTION", "2",  "ENTITIES", "0",  "LWPOLYLINE", "8",
                         "0",  "90",      "4",  "70",       "1",  "10",         "0",
                         "20", "0",       "10", w,          "20", "0",          "10",
                         w,    "20",      h,    "10",       "0",  "20",         h,
                         "0",  "ENDSEC",  "0",  "EOF"};
    return dxf(pairs);
}

// The unit of model space: named by $INSUNITS wherever the header puts it, else as the caller
// chose, else $MEASUREMENT's, else what the limits and the extents say. Each sheet keeps 5 mm of
// paper around the drawing.
TEST_F(DxfDrawingTest, ModelSpaceIsMeasuredInTheUnitTheDrawingNamesOrSuggests)
{
    const QStringList mm = {"$INSUNITS", "70", "4"};
    const QStringList imperial = {"$MEASUREMENT", "70", "0"};
    const QStringList metric = {"$MEASUREMENT", "70", "1"};
    const QList<QStringList> letterLimits = {{"$LIMMIN", "10", "0", "20", "0"},
                                             {"$LIMMAX", "10", "11", "20", "8.5"}};
    struct Case {
        const char* name;
        QByteArray bytes;
        UnnamedUnits choice;
        QSizeF sheetMm;
    };
    const Case cases[] = {
        {"named after an early end of the header",
         outline({mm}, {20, 30}, true),
         UnnamedUnits::ByDrawing,
         {30, 40}},
        {"named, whatever the caller chose",
         outline({mm, imperial}, {20, 30}),
         UnnamedUnits::Inches,
         {30, 40}},
        {"imperial", outline({imperial}, {20, 45}), UnnamedUnits::ByDrawing, {518, 1153}},
        {"metric", outline({metric}, {20, 30}), UnnamedUnits::ByDrawing, {30, 40}},
        {"imperial, read as the caller chose",
         outline({imperial}, {20, 45}),
         UnnamedUnits::Millimetres,
         {30, 55}},
        {"nothing named, larger than inch paper",
         outline({}, {20, 45}),
         UnnamedUnits::ByDrawing,
         {30, 55}},
        {"nothing named, read as the caller chose",
         outline({}, {20, 45}),
         UnnamedUnits::Inches,
         {518, 1153}},
        {"nothing named, a sheet of inch paper",
         outline({}, {20, 30}),
         UnnamedUnits::ByDrawing,
         {518, 772}},
        {"on letter limits",
         outline(letterLimits, {10, 8}),
         UnnamedUnits::ByDrawing,
         {279.4, 215.9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawingLoad load = loadDrawing(write("units.dxf", c.bytes), c.choice);
        ASSERT_TRUE(load.drawing) << load.error.toStdString();
        const QSizeF size = load.drawing->sheets.front().sizeMm;
        EXPECT_NEAR(size.width(), c.sheetMm.width(), 0.01);
        EXPECT_NEAR(size.height(), c.sheetMm.height(), 0.01);
    }
}

// A drawing that is only its outline prints every edge of it, fitted or at 1:1; an arc's
// extents are the arc's.
TEST_F(DxfDrawingTest, AnOutlineOnTheExtentsPrintsWholeAndAnArcIsAsWideAsItReaches)
{
    const DrawingLoad load =
        loadDrawing(write("outline.dxf", outline({{"$INSUNITS", "70", "4"}}, {100, 60})));
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    const Sheet& sheet = load.drawing->sheets.front();
    for (const double scale : {0.0, 1.0}) {
        SCOPED_TRACE(scale);
        constexpr int dpi = 150;
        const QImage page = orvanta::testing::renderFirstPage(
            orvanta::testing::printSheet(sheet, dir.filePath("outline.pdf"), "outline.dxf",
                                         {PaperCode::SheetOwn, OrientationCode::SheetOwn, scale}),
            dpi);
        ASSERT_FALSE(page.isNull());
        // Ink along each edge of the page: a band a quarter of its width or height.
        const auto inkIn = [&page](const QRect& band) {
            return orvanta::testing::darkPixels(page, 160, band);
        };
        const int w = page.width();
        const int h = page.height();
        EXPECT_GT(inkIn({0, 0, w / 4, h}), h / 2) << "left";
        EXPECT_GT(inkIn({w - w / 4, 0, w / 4, h}), h / 2) << "right";
        EXPECT_GT(inkIn({0, 0, w, h / 4}), w / 2) << "top";
        EXPECT_GT(inkIn({0, h - h / 4, w, h / 4}), w / 2) << "bottom";
    }

    // 0.2 degrees of a circle of radius 1474 about (0, 0): about 5 units tall and nearly none
    // wide.
    const QStringList arc = {"0",  "SECTION", "2",  "HEADER",  "9",  "$INSUNITS", "70", "4",
                             "0",  "ENDSEC",  "0",  "SECTION", "2",  "ENTITIES",  "0",  "ARC",
                             "8",  "0",       "10", "0",       "20", "0",         "40", "1474",
                             "50", "-0.1",    "51", "0.1",     "0",  "ENDSEC",    "0",  "EOF"};
    const DrawingLoad arcLoad = loadDrawing(write("arc.dxf", dxf(arc)));
    ASSERT_TRUE(arcLoad.drawing) << arcLoad.error.toStdString();
    const QSizeF arcSheet = arcLoad.drawing->sheets.front().sizeMm;
    EXPECT_LT(arcSheet.height(), 10 + 6);
    EXPECT_LT(arcSheet.width(), 10 + 1);
}

// A file ends at its EOF whatever follows, and a section start with no name is a stray one;
// a file cut inside a section is still damaged.
TEST_F(DxfDrawingTest, AFileEndsAtItsEofAndAStraySectionStartIsNone)
{
    const QByteArray line =
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n10\n0\nENDSEC\n";
    const struct {
        const char* name;
        QByteArray bytes;
        bool reads;
    } cases[] = {
        {"an end-of-file byte", line + "0\nEOF\n\x1a", true},
        {"blank lines and a byte", line + "0\nEOF\n\n\n\x1a\n", true},
        {"a stray start", line + "0\nSECTION\n0\nEOF\n", true},
        {"cut inside a section", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawingLoad load = loadDrawing(write("ends.dxf", c.bytes));
        EXPECT_EQ(load.drawing.has_value(), c.reads) << load.error.toStdString();
    }
}

// A bulge too small or too large to make an arc of leaves its segment straight or its file
// readable: the sheet is the polyline's, never a number past any sheet.
TEST_F(DxfDrawingTest, BulgesPastAnyArcLeaveTheSheetReadable)
{
    for (const char* bulge : {"7.756830639707571E-322", "1e-300", "1e300", "-1e308"}) {
        SCOPED_TRACE(bulge);
        const QByteArray bytes = QByteArray(
                                     "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
                                     "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n3\n70\n0\n"
                                     "10\n0\n20\n0\n42\n") +
                                 bulge + "\n10\n10\n20\n0\n10\n10\n20\n10\n0\nENDSEC\n0\nEOF\n";
        const DrawingLoad load = loadDrawing(write("bulge.dxf", bytes));
        ASSERT_TRUE(load.drawing) << load.error.toStdString();
        const QSizeF size = load.drawing->sheets.front().sizeMm;
        EXPECT_TRUE(std::isfinite(size.width()) && std::isfinite(size.height()));
        EXPECT_LT(size.width(), 1e6);
        EXPECT_LT(size.height(), 1e6);
    }
}

// Text that does not decode in a section that draws nothing (the classes a program wrote) is
// passed over and said; in one that draws it is still damage.
TEST_F(DxfDrawingTest, UndecodableTextWhereNothingDrawsIsPassedOver)
{
    const auto file = [](const char* version, const QByteArray& classText,
                         const QByteArray& words) {
        return QByteArray("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n") + version +
               "\n9\n$DWGCODEPAGE\n3\nANSI_1252\n0\nENDSEC\n0\nSECTION\n2\nCLASSES\n0\nCLASS\n"
               "1\n" +
               classText +
               "\n2\nAcDbThing\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n"
               "0\n10\n0\n20\n0\n40\n5\n1\n" +
               words + "\n0\nENDSEC\n0\nEOF\n";
    };
    const QString passedOver =
        "text the file's classes or preview hold is not in its code page; "
        "those draw nothing and were passed over";
    for (const char* version : {"AC1018", "AC1024"}) {
        SCOPED_TRACE(version);
        const DrawingLoad load =
            loadDrawing(write("classes.dxf", file(version, "BAD\x81\xff", "WORDS")));
        ASSERT_TRUE(load.drawing) << load.error.toStdString();
        QString why;
        QStringList warnings;
        ASSERT_TRUE(renderPdfPage(load.drawing->sheets.front(), "classes",
                                  {PaperCode::Letter, OrientationCode::Landscape, 0.0}, &why,
                                  &warnings));
        EXPECT_TRUE(warnings.contains(passedOver)) << warnings.join('|').toStdString();
        EXPECT_FALSE(loadDrawing(write("words.dxf", file(version, "GOOD", "BAD\x81\xff"))).drawing);
    }
}

// A drawing of many entities has its page compressed after cairo, a small one by cairo: both
// come out compressed, readable and drawn.
TEST_F(DxfDrawingTest, PagesLargeAndSmallComeOutCompressed)
{
    for (const int count : {10, 12000}) {
        SCOPED_TRACE(count);
        QList<QLineF> lines;
        for (int i = 0; i < count; ++i) {
            const QPointF at(i % 100 * 3, i / 100 * 3);
            lines << QLineF(at, at + QPointF(0.5, 0.5));
        }
        const QString path = printedLines(QStringLiteral("lines"), lines);
        ASSERT_FALSE(path.isEmpty());
        QFile page(path);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        // No path operator stands in the file as text.
        EXPECT_FALSE(QString::fromLatin1(page.readAll()).contains(QRegularExpression(" l\\s")));
        EXPECT_TRUE(
            runTool("qpdf", {"--check", path}).contains("No syntax or stream encoding errors"));
        EXPECT_GT(orvanta::testing::darkPixels(orvanta::testing::renderFirstPage(path, 30)), 0);
    }
}

// Lines that meet end to start are one path on the page: a chain of 200 is moved to once, not
// 200 times; lines apart each start their own. So too on the page of a drawing of many
// entities, whose lines the page writes itself.
TEST_F(DxfDrawingTest, ConnectedLinesAreOnePath)
{
    for (const int count : {200, 12000}) {
        for (const bool connected : {true, false}) {
            SCOPED_TRACE(
                QStringLiteral("%1 lines, connected %2").arg(count).arg(connected).toStdString());
            QList<QLineF> lines;
            // As tall as a tenth of its length, so that it prints dark when fitted.
            const double high = count / 10.0;
            for (int i = 0; i < count; ++i) {
                const double x = i * 2.0, gap = connected ? 0 : 0.5;
                lines << QLineF(x + gap, i % 2 ? high : 0, x + 2, i % 2 ? 0 : high);
            }
            const QString page = printedLines(QStringLiteral("chain"), lines);
            ASSERT_FALSE(page.isEmpty());
            const QString plain = dir.filePath("plain.pdf");
            runTool("qpdf", {"--stream-data=uncompress", page, plain});
            QFile content(plain);
            ASSERT_TRUE(content.open(QIODevice::ReadOnly));
            const qsizetype moves =
                QString::fromLatin1(content.readAll()).count(QRegularExpression(" m\\s"));
            if (connected) {
                EXPECT_LT(moves, 20);
            } else {
                EXPECT_GE(moves, count * 3 / 4);
            }
            EXPECT_GT(orvanta::testing::darkPixels(orvanta::testing::renderFirstPage(page, 30)), 0);
        }
    }
}

}  // namespace
