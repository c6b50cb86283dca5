// SPDX-License-Identifier: Apache-2.0
// PDF and SVG drawing sets as the host opens and prints them: sheets named and sized by their
// pages, paper-size codes by size, formats told by content, damaged and hostile files refused
// with a reason, and printed pages that keep the source's vectors.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <zlib.h>

#include "formats/format_registry.h"
#include "formats/pdf/pdf_drawing.h"
#include "formats/sheet_page.h"
#include "formats/svg/svg_resources.h"
#include "host/pdf_rendering.h"
#include "host/sheet_files.h"
#include "model/drawing.h"
#include "model/paper.h"
#include "model/sheet_size_codes.h"
#include "render/sheet_placement.h"
#include "support/drawing_set_fixtures.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using namespace orvanta;
using orvanta::testing::darkPixels;
using orvanta::testing::runTool;
using quillset::fakes::FixturePage;

struct SheetSummary {
    QString name;
    int code;
    int widthMm;
    int heightMm;
    bool operator==(const SheetSummary&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SheetSummary& s)
{
    return out << s.name.toStdString() << ' ' << s.code << ' ' << s.widthMm << 'x' << s.heightMm;
}

QList<SheetSummary> summarise(const Drawing& drawing)
{
    QList<SheetSummary> sheets;
    for (const Sheet& sheet : drawing.sheets) {
        sheets.append({sheet.name, toInt(sheet.sizeCode), qRound(sheet.sizeMm.width()),
                       qRound(sheet.sizeMm.height())});
    }
    return sheets;
}

QByteArray gzipped(const QByteArray& data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, data.size())), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Text as UTF-16 (little-endian) bytes after their byte order mark.
QByteArray utf16WithMark(const QString& text)
{
    return QByteArray("\xFF\xFE") +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

class ImportedDrawingTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString write(const QString& name, const QByteArray& bytes)
    {
        return orvanta::testing::writeFile(dir.filePath(name), bytes);
    }
    // The sheet printed into a PDF file of its own; the file's path.
    QString printed(const Sheet& sheet, const QString& title, const PageSetup& setup)
    {
        return orvanta::testing::printSheet(sheet, dir.filePath(QStringLiteral("printed.pdf")),
                                            title, setup);
    }

    QString writePdf(const QString& name, const QList<FixturePage>& pages)
    {
        EXPECT_TRUE(quillset::fakes::writeFixturePdf(dir.filePath(name), pages));
        return dir.filePath(name);
    }
};

TEST_F(ImportedDrawingTest, PdfSheetsAreThePagesNamedByLabelsAndCodedBySize)
{
    QList<FixturePage> duplicated = quillset::fakes::mixedDrawingSet();
    duplicated[2].label = duplicated[3].label = "DETAIL";
    QList<FixturePage> unlabelled = quillset::fakes::mixedDrawingSet();
    for (FixturePage& page : unlabelled) {
        page.label.clear();
    }
    // A portrait letter page turned a quarter is a landscape sheet; 8 x 10 in is no known size.
    const QList<FixturePage> turned{{{612, 792}, "", "TURNED", 90}, {{576, 720}, "", "ODD", 0}};

    const struct {
        QList<FixturePage> pages;
        QList<SheetSummary> sheets;
    } cases[] = {
        {quillset::fakes::mixedDrawingSet(),
         {{"A-101", 1, 216, 279},
          {"A-102", 2, 432, 279},
          {"S-201", 4, 864, 559},
          {"D-1", 13, 594, 841}}},
        {duplicated,
         {{"Page 1", 1, 216, 279},
          {"Page 2", 2, 432, 279},
          {"Page 3", 4, 864, 559},
          {"Page 4", 13, 594, 841}}},
        {unlabelled,
         {{"Page 1", 1, 216, 279},
          {"Page 2", 2, 432, 279},
          {"Page 3", 4, 864, 559},
          {"Page 4", 13, 594, 841}}},
        {turned, {{"Page 1", 0, 279, 216}, {"Page 2", toInt(SheetSizeCode::Other), 203, 254}}},
    };
    for (const auto& c : cases) {
        // Told by content: the name says nothing.
        const DrawingLoad load = loadDrawing(writePdf("set.drw", c.pages));
        ASSERT_TRUE(load.drawing) << load.error.toStdString();
        EXPECT_EQ(load.drawing->type, 3);
        EXPECT_EQ(load.drawing->currentSheet, 0);
        EXPECT_EQ(summarise(*load.drawing), c.sheets);
    }
}

TEST_F(ImportedDrawingTest, SvgSheetsAreNamedByTitleOrFileAndSizedInCssUnits)
{
    const QByteArray tabloid =
        R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="17in" )"
        R"(height="11in" viewBox="0 0 1700 1100"><title>Site plan</title>)"
        R"(<rect x="50" y="50" width="1600" height="1000" fill="none" stroke="black"/></svg>)";
    const struct {
        QString file;
        QByteArray content;
        SheetSummary sheet;
    } cases[] = {
        {"site.svg", tabloid, {"Site plan", 2, 432, 279}},
        {"site.svgz", gzipped(tabloid), {"Site plan", 2, 432, 279}},
        // 96 px to the inch: 793.7 x 1122.5 px is ISO A4 portrait.
        {"detail.drawing.svg",
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 793.7 1122.5"><line x1="0" )"
         R"(y1="0" x2="700" y2="1000" stroke="black"/></svg>)",
         {"detail.drawing", 10, 210, 297}},
        {"a3.svg",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="420mm" height="297mm"><g/></svg>)",
         {"a3", 11, 420, 297}},
        // Any XML encoding: here UTF-16 with its byte order mark.
        {"utf16.svg",
         utf16WithMark(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><svg "
                                      "xmlns=\"http://www.w3.org/2000/svg\" width=\"17in\" "
                                      "height=\"11in\"><title>План</title><g/></svg>")),
         {"План", 2, 432, 279}},
    };
    for (const auto& c : cases) {
        const DrawingLoad load = loadDrawing(write(c.file, c.content));
        ASSERT_TRUE(load.drawing) << c.file.toStdString() << ": " << load.error.toStdString();
        EXPECT_EQ(summarise(*load.drawing), QList<SheetSummary>{c.sheet}) << c.file.toStdString();
    }
}

TEST_F(ImportedDrawingTest, FilesThatAreNotReadableDrawingsSayWhy)
{
    const QString good = writePdf("good.pdf", quillset::fakes::mixedDrawingSet());
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray pdf = goodFile.readAll();

    const QString locked = dir.filePath("locked.pdf");
    QProcess qpdf;
    qpdf.start("qpdf", {"--encrypt", "user-secret", "owner-secret", "256", "--", good, locked});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    ASSERT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardError().toStdString();

    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {write("notes.drw", "meeting notes, not a drawing\n"),
         "not a drawing file the host can read"},
        {write("page.drw", "<html><body>a web page</body></html>"),
         "not a drawing file the host can read"},
        {write("binary.drw", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)),
         "not a drawing file the host can read"},
        {write("cut.pdf", pdf.left(60)), "the PDF file is damaged"},
        {locked, "the PDF file is protected by a password"},
        {write("broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1in\"><rect"),
         "the SVG file is damaged"},
        {write("sizeless.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><g/></svg>"),
         "the SVG file gives no size"},
        // Within the file limits, but more elements than a page may cost.
        {write("crowded.svg",
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1in\" height=\"1in\">" +
                   QByteArray("<g/>").repeated(200000) + "</svg>"),
         "the SVG file has 200001 elements, more than the 150000 a sheet may hold"},
        // Small on the disk, far too large unpacked.
        {write("bomb.svgz", gzipped("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1in\" "
                                    "height=\"1in\"><desc>" +
                                    QByteArray(80 * 1024 * 1024, ' ') + "</desc></svg>")),
         "the compressed file is damaged or larger than 64 MiB unpacked"},
    };
    for (const auto& c : cases) {
        const DrawingLoad load = loadDrawing(c.path);
        EXPECT_FALSE(load.drawing) << c.path.toStdString();
        // A library's own words may follow the reason.
        EXPECT_TRUE(load.error.startsWith(c.reason))
            << c.path.toStdString() << ": " << load.error.toStdString();
    }
}

TEST_F(ImportedDrawingTest, SheetsAreTurnedWhenFittingOnlyWhereThatPrintsThemLarger)
{
    const QRectF portrait(0, 0, 800, 1000);
    const double dotsPerMm = 4;
    QString why;
    const struct {
        QSizeF sheetMm;
        double scale;
        bool turned;
    } cases[] = {
        {{431.8, 279.4}, 0.0, true},   // landscape on portrait, fitted
        {{279.4, 431.8}, 0.0, false},  // the same way round
        {{431.8, 279.4}, 0.5, false},  // an explicit scale is never turned
        {{250, 250}, 0.0, false},      // square: turning would print it no larger
    };
    for (const auto& c : cases) {
        const auto placement = placeSheet(portrait, dotsPerMm, c.sheetMm, c.scale, &why);
        ASSERT_TRUE(placement);
        EXPECT_EQ(placement->quarterTurn, c.turned)
            << c.sheetMm.width() << "x" << c.sheetMm.height();
        // Centred either way.
        const QSizeF drawn =
            (c.turned ? c.sheetMm.transposed() : c.sheetMm) * placement->unitsPerSheetMm;
        EXPECT_NEAR(placement->origin.x() + drawn.width() / 2, 400, 1e-6);
        EXPECT_NEAR(placement->origin.y() + drawn.height() / 2, 500, 1e-6);
    }
}

QImage render(const QString& pdf)
{
    return orvanta::testing::renderFirstPage(pdf, 20);
}

// Dark pixels of a with no dark pixel near them in b: what b lost of a.
int darkPixelsMissing(const QImage& a, const QImage& b)
{
    int missing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            missing += qGray(a.pixel(x, y)) < 128 &&
                       !orvanta::testing::anyNear(b, {x, y}, [](int near) { return near < 128; });
        }
    }
    return missing;
}

TEST_F(ImportedDrawingTest, PrintedPagesKeepTheSourcesVectorsAndLookLikeIt)
{
    const QString source = writePdf("set.pdf", quillset::fakes::mixedDrawingSet());
    const DrawingLoad load = loadDrawing(source);
    ASSERT_TRUE(load.drawing);
    // Drawn at its own size on its own paper: the printed page is the source page, within the
    // printer's unprintable edge.
    const QString page = printed(load.drawing->sheets.front(), "set.pdf",
                                 {PaperCode::Letter, OrientationCode::Portrait, 1.0});

    EXPECT_EQ(runTool("pdfimages", {"-list", page}).count('\n'), 2);  // the header only
    const QImage sourcePage = render(source);
    const QImage printedPage = render(page);
    ASSERT_EQ(sourcePage.size(), printedPage.size());
    const int dark = darkPixels(sourcePage);
    EXPECT_GT(dark, 200);
    EXPECT_LT(darkPixelsMissing(sourcePage, printedPage), dark / 50);
    EXPECT_LT(darkPixelsMissing(printedPage, sourcePage), dark / 50);
}

QByteArray deflated(const QByteArray& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()));
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// A page as other programs write them: words, a losslessly compressed picture with a soft mask
// of its own, drawn half transparent, on a rotated page with a crop box off its media box.
QByteArray pageWithPictureAndMask()
{
    const QByteArray pixels = deflated(QByteArray(16 * 16 * 3, '\x40'));
    const QByteArray mask = deflated(QByteArray(16 * 16, '\x80'));
    const QByteArray content =
        "BT /F1 24 Tf 100 600 Td (PLACED WORDS) Tj ET\n"
        "q /Half gs 200 0 0 200 100 300 cm /Im0 Do Q\n";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [36 72 576 756] "
        "/Rotate 90 /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> /XObject << /Im0 6 0 R >> "
        "/ExtGState << /Half << /ca 0.5 /CA 0.5 >> >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Filter /FlateDecode /SMask 7 0 R /Length " +
            QByteArray::number(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 /Filter /FlateDecode /Length " +
            QByteArray::number(mask.size()) + " >>\nstream\n" + mask + "\nendstream",
    };
    return quillset::fakes::assemblePdf(objects, 1);
}

// pdfimages' list of a file's pictures: each one's type, size, colour and encoding.
QStringList pictures(const QString& pdf)
{
    QStringList rows;
    for (const QString& line : runTool("pdfimages", {"-list", pdf}).split('\n').mid(2)) {
        const QStringList columns = line.simplified().split(' ');
        if (columns.size() > 9) {
            rows << columns.mid(2, 7).join(' ');
        }
    }
    return rows;
}

TEST_F(ImportedDrawingTest, APlacedPageKeepsItsWordsPicturesMaskAndCropBoxAsTheyWere)
{
    const QString source = write("picture.pdf", pageWithPictureAndMask());
    const DrawingLoad load = loadDrawing(source);
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    // The crop box, turned a quarter: 684 x 540 points.
    EXPECT_EQ(summarise(*load.drawing),
              (QList<SheetSummary>{{"Page 1", toInt(SheetSizeCode::Other), 241, 190}}));
    const QString page = printed(load.drawing->sheets.front(), "picture.pdf",
                                 {PaperCode::Letter, OrientationCode::Landscape, 0.0});
    EXPECT_TRUE(runTool("pdftotext", {page, "-"}).contains("PLACED WORDS"));
    const QStringList before = pictures(source);
    ASSERT_EQ(before.size(), 2);  // the picture and its soft mask
    EXPECT_EQ(pictures(page), before);
    EXPECT_TRUE(runTool("qpdf", {"--check", page}).contains("No syntax or stream encoding errors"));
    // Rendered, the placed page looks like its source: the words and the half-grey picture.
    const QImage sourcePage = render(source);
    const QImage printedPage = render(page);
    EXPECT_GT(darkPixels(printedPage), darkPixels(sourcePage) / 2);
}

// A page whose content comes in the given streams, each compressed.
QByteArray pageInStreams(const QList<QByteArray>& parts)
{
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", QByteArray(),
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray references;
    for (const QByteArray& part : parts) {
        const QByteArray packed = deflated(part);
        objects.append("<< /Filter /FlateDecode /Length " + QByteArray::number(packed.size()) +
                       " >>\nstream\n" + packed + "\nendstream");
        references += QByteArray::number(objects.size()) + " 0 R ";
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [" + references +
                 "] /Resources << /Font << /F1 4 0 R >> >> >>";
    return quillset::fakes::assemblePdf(objects, 1);
}

TEST_F(ImportedDrawingTest, AContentInSeveralStreamsIsJoinedWithinItsBound)
{
    // A text object split between two streams at a token: joined, it shows.
    const DrawingLoad split = loadDrawing(
        write("split.pdf", pageInStreams({"BT /F1 24 Tf 100 600 Td", "(JOINED WORDS) Tj ET"})));
    ASSERT_TRUE(split.drawing) << split.error.toStdString();
    const QString page = printed(split.drawing->sheets.front(), "split.pdf",
                                 {PaperCode::Letter, OrientationCode::Portrait, 0.0});
    EXPECT_TRUE(runTool("pdftotext", {page, "-"}).contains("JOINED WORDS"));

    // Small packed, too large unpacked: refused with the reason, never unpacked whole.
    const QByteArray spaces(40 * 1024 * 1024, ' ');
    const DrawingLoad bomb = loadDrawing(write("bomb.pdf", pageInStreams({spaces, spaces})));
    ASSERT_TRUE(bomb.drawing) << bomb.error.toStdString();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString why;
    EXPECT_FALSE(writePdfPage(out, bomb.drawing->sheets.front(), "bomb.pdf",
                              {PaperCode::Letter, OrientationCode::Portrait, 0.0}, &why));
    EXPECT_EQ(why, "page 1 of the PDF cannot be printed: more content than a page may hold")
        << out.size() << " bytes written";
}

TEST_F(ImportedDrawingTest, APageThatReachesTooManyObjectsIsRefusedBeforeTheyAreCopied)
{
    // The page's resources name one more object than a page may pull in.
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", QByteArray()};
    QByteArray references;
    for (int i = 0; i <= kMaxPdfPageObjects; ++i) {
        objects.append("<< >>");
        references += QByteArray::number(objects.size()) + " 0 R ";
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Many [" +
                 references + "] >> >>";
    const DrawingLoad load =
        loadDrawing(write("many.pdf", quillset::fakes::assemblePdf(objects, 1)));
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString why;
    EXPECT_FALSE(writePdfPage(out, load.drawing->sheets.front(), "many.pdf",
                              {PaperCode::Letter, OrientationCode::Portrait, 0.0}, &why));
    EXPECT_EQ(why, "page 1 of the PDF uses more than the 200000 objects a page may");
}

TEST_F(ImportedDrawingTest, PlacedPagesPassThroughUnchangedAndRefuseWhatTheyMayNot)
{
    const QString source = writePdf("set.pdf", quillset::fakes::mixedDrawingSet());
    const DrawingLoad load = loadDrawing(source);
    ASSERT_TRUE(load.drawing);
    // The 22x34 sheet fitted to a letter page: its words are still words, and the file is sound.
    const QString page = printed(load.drawing->sheets[2], "set.pdf",
                                 {PaperCode::Letter, OrientationCode::Portrait, 0.0});
    EXPECT_TRUE(
        runTool("pdftotext", {page, "-"}).contains(quillset::fakes::mixedDrawingSet()[2].words));
    EXPECT_TRUE(runTool("qpdf", {"--check", page}).contains("No syntax or stream encoding errors"));

    // A page whose crash once took down the renderer is never drawn now: it is placed.
    const DrawingLoad crashing =
        loadDrawing(QStringLiteral(QUILLSET_TEST_DATA_DIR "/imported/crashes-the-renderer.pdf"));
    ASSERT_TRUE(crashing.drawing) << crashing.error.toStdString();
    for (const Sheet& sheet : crashing.drawing->sheets) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QString why;
        EXPECT_TRUE(writePdfPage(out, sheet, "crash.pdf",
                                 {PaperCode::Size11x17, OrientationCode::Landscape, 0.0}, &why))
            << why.toStdString();
    }

    // A damaged object is repaired by libqpdf where it can be; where it cannot, it fails its own
    // page with a reason. Either way nothing escapes, and the next page prints.
    QFile sound(source);
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    QByteArray damagedBytes = sound.readAll();
    // The first page's content is an array whose item is no stream at all.
    damagedBytes.replace("/Contents 3 0 R", "/Contents [(no stream)]");
    const DrawingLoad damaged = loadDrawing(write("damaged.pdf", damagedBytes));
    ASSERT_TRUE(damaged.drawing) << damaged.error.toStdString();
    QStringList outcomes;
    for (const Sheet& sheet : damaged.drawing->sheets.mid(0, 2)) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QString why;
        outcomes << (writePdfPage(out, sheet, "damaged.pdf",
                                  {PaperCode::Letter, OrientationCode::Portrait, 0.0}, &why)
                         ? QStringLiteral("printed")
                         : why.left(37));
    }
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_TRUE(outcomes[0] == "printed" || outcomes[0] == "page 1 of the PDF cannot be printed: ")
        << outcomes[0].toStdString();
    EXPECT_EQ(outcomes[1], "printed");

    // A file that forbids printing is refused with that reason.
    const QString noPrint = dir.filePath("no-print.pdf");
    QProcess qpdf;
    qpdf.start("qpdf",
               {"--encrypt", "", "owner-secret", "256", "--print=none", "--", source, noPrint});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    ASSERT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardError().toStdString();
    const DrawingLoad forbidden = loadDrawing(noPrint);
    ASSERT_TRUE(forbidden.drawing) << forbidden.error.toStdString();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString why;
    EXPECT_FALSE(writePdfPage(out, forbidden.drawing->sheets.front(), "no-print.pdf",
                              {PaperCode::Letter, OrientationCode::Portrait, 0.0}, &why));
    EXPECT_EQ(why, "the PDF file does not permit printing");

    // A file replaced after it was opened: its pages print as they were when it was opened,
    // read once with the drawing, never the new file's in their place.
    QFile::remove(source);
    writePdf("set.pdf", quillset::fakes::mixedDrawingSet().mid(1));
    const QString kept = printed(load.drawing->sheets.front(), "set.pdf",
                                 {PaperCode::Letter, OrientationCode::Portrait, 0.0});
    EXPECT_TRUE(
        runTool("pdftotext", {kept, "-"}).contains(quillset::fakes::mixedDrawingSet()[0].words));
}

TEST_F(ImportedDrawingTest, AnSvgDrawsItsCssAndMarkersAndReachesNoFileOutsideItsFolder)
{
    // A private picture beside the drawing's folder, and one inside it.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::black);
    ASSERT_TRUE(QDir(dir.path()).mkpath("set/img"));
    ASSERT_TRUE(picture.save(dir.filePath("private.png")));
    QFile::setPermissions(dir.filePath("private.png"), QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(picture.save(dir.filePath("set/img/inside.png")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("set/img/pipe.png")).constData(), 0600), 0);
    // Links are never followed, not even to a picture inside the folder.
    ASSERT_TRUE(QFile::link("inside.png", dir.filePath("set/img/linked.png")));
    ASSERT_TRUE(QFile::link("img", dir.filePath("set/pictures")));
    const QString svg = write(
        "set/sheet.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"11in\" height=\"8.5in\" viewBox=\"0 0 1100 850\">"
        "<style>.wall { fill: black; }</style>"
        "<defs><marker id=\"arrow\" markerWidth=\"10\" markerHeight=\"10\" refX=\"5\" refY=\"5\">"
        "<rect width=\"10\" height=\"10\" fill=\"black\"/></marker></defs>"
        "<rect class=\"wall\" x=\"500\" y=\"375\" width=\"100\" height=\"100\"/>"
        "<line x1=\"100\" y1=\"100\" x2=\"300\" y2=\"100\" stroke=\"black\" "
        "marker-end=\"url(#arrow)\"/>"
        "<image xlink:href=\"" +
            dir.filePath("private.png").toUtf8() +
            "\" x=\"0\" y=\"0\" width=\"50\" height=\"50\"/>"
            "<image href=\"../private.png\" x=\"0\" y=\"0\" width=\"50\" height=\"50\"/>"
            "<image href=\"img/pipe.png\" x=\"0\" y=\"0\" width=\"50\" height=\"50\"/>"
            "<image href=\"img/linked.png\" x=\"0\" y=\"0\" width=\"50\" height=\"50\"/>"
            "<image href=\"pictures/inside.png\" x=\"0\" y=\"0\" width=\"50\" height=\"50\"/>"
            "<image href=\"img/inside.png\" x=\"900\" y=\"700\" width=\"50\" height=\"50\"/>"
            "<image href=\"http://pictures.invalid/far.png\" width=\"50\" height=\"50\"/>"
            "</svg>");
    const DrawingLoad load = loadDrawing(svg);
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    const QString file = printed(load.drawing->sheets.front(), "sheet.svg",
                                 {PaperCode::Letter, OrientationCode::Landscape, 0.0});
    // What the page goes without is said, each reference once.
    QString why;
    QStringList warnings;
    ASSERT_TRUE(renderPdfPage(load.drawing->sheets.front(), "sheet.svg",
                              {PaperCode::Letter, OrientationCode::Landscape, 0.0}, &why,
                              &warnings));
    EXPECT_EQ(
        warnings,
        (QStringList{dir.filePath("private.png") + " left out: it is not in the drawing's folder",
                     "../private.png left out: it is not in the drawing's folder",
                     "img/pipe.png left out: it cannot be read",
                     "img/linked.png left out: it cannot be read",
                     "pictures/inside.png left out: it cannot be read",
                     "http://pictures.invalid/far.png left out: nothing is fetched from the "
                     "network"}));
    // Only the picture inside the folder is on the page; the FIFO did not stall it.
    EXPECT_EQ(runTool("pdfimages", {"-list", file}).count('\n'), 3);
    const QImage page = render(file);
    // The CSS class filled the square in the middle; the marker drew its box.
    EXPECT_LT(qGray(page.pixel(page.width() / 2, page.height() / 2)), 64);
}

TEST_F(ImportedDrawingTest, APictureSwappedForALinkWhileAnSvgIsReadIsNeverReadThroughIt)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("set"));
    QFile secret(dir.filePath("secret.png"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("SECRET");
    secret.close();
    const QByteArray xml =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
        "<image href=\"picture.png\" width=\"10\" height=\"10\"/></svg>";
    const QString svg = write("set/sheet.svg", xml);
    const QString picture = dir.filePath("set/picture.png");
    const QString swapped = dir.filePath("set/picture.new");

    // The picture turns into a link to the secret and back, as fast as it can, while the SVG's
    // pictures are read again and again.
    std::atomic<bool> done = false;
    std::thread swapper([&] {
        while (!done) {
            QFile::remove(swapped);
            QFile::link(dir.filePath("secret.png"), swapped);
            ::rename(QFile::encodeName(swapped).constData(),
                     QFile::encodeName(picture).constData());
            QFile plain(swapped);
            plain.open(QIODevice::WriteOnly);
            plain.write("PLAIN");
            plain.close();
            ::rename(QFile::encodeName(swapped).constData(),
                     QFile::encodeName(picture).constData());
        }
    });
    int plain = 0;
    for (int i = 0; i < 300; ++i) {
        const SvgResourceMirror mirror(xml, svg);
        QFile copy(QFileInfo(mirror.basePath()).dir().filePath("picture.png"));
        if (copy.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = copy.readAll();
            EXPECT_NE(bytes, "SECRET");
            plain += bytes == "PLAIN";
        }
    }
    done = true;
    swapper.join();
    EXPECT_GT(plain, 0);
}

TEST_F(ImportedDrawingTest, AnSvgSheetPrintsItsContent)
{
    const QString svg = write(
        "frame.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="11in" height="8.5in" viewBox="0 0 1100 850">)"
        R"(<rect x="50" y="50" width="1000" height="750" fill="none" stroke="black" stroke-width="8"/>)"
        R"(<circle cx="550" cy="425" r="200" fill="black"/></svg>)");
    const DrawingLoad load = loadDrawing(svg);
    ASSERT_TRUE(load.drawing);
    const QString file = printed(load.drawing->sheets.front(), "frame.svg",
                                 {PaperCode::Letter, OrientationCode::Landscape, 0.0});
    EXPECT_EQ(runTool("pdfimages", {"-list", file}).count('\n'), 2);
    // The filled circle: a dark disc in the middle of the page.
    const QImage page = render(file);
    EXPECT_LT(qGray(page.pixel(page.width() / 2, page.height() / 2)), 64);
    EXPECT_GT(qGray(page.pixel(page.width() / 4, page.height() / 2)), 192);
}

}  // namespace

namespace {

// What the sheet's page says it leaves out or shows blank, printed on paper at scale.
QStringList warningsOf(const Sheet& sheet, const PageSetup& setup)
{
    QString why;
    QStringList warnings;
    EXPECT_TRUE(renderPdfPage(sheet, "warned", setup, &why, &warnings)) << why.toStdString();
    return warnings;
}

}  // namespace

// A page with no ink says so, whatever the format: an SVG that draws nothing, or only white, or
// only where the paper does not reach; a PDF page without a painting operator.
TEST_F(ImportedDrawingTest, APageWithNoInkSaysItPrintedBlank)
{
    const QString blank = "printed blank: nothing of the drawing lands on the paper";
    const auto svg = [](const QByteArray& content) {
        return R"(<svg xmlns="http://www.w3.org/2000/svg" width="200mm" height="100mm" )"
               R"(viewBox="0 0 200 100">)" +
               content + "</svg>";
    };
    const PageSetup fitted{PaperCode::A4, OrientationCode::Landscape, 0.0};
    // At 1:1 on a sheet of its own size the 10 mm at its left lie in the unprintable edge.
    const PageSetup own{PaperCode::SheetOwn, OrientationCode::SheetOwn, 1.0};
    const struct {
        const char* name;
        QByteArray content;
        PageSetup setup;
        bool blank;
    } cases[] = {
        {"empty", "", fitted, true},
        {"white", R"(<rect width="200" height="100" fill="white"/>)", fitted, true},
        {"off the sheet", R"(<rect x="300" width="50" height="50"/>)", fitted, true},
        {"in the unprintable edge", R"(<rect width="2" height="100"/>)", own, true},
        {"a faint hairline",
         R"(<line x1="10" y1="50" x2="190" y2="50" stroke="black" )"
         R"(stroke-width="0.1"/>)",
         fitted, false},
        {"grey", R"(<rect x="50" width="10" height="10" fill="#eee"/>)", own, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawingLoad load = loadDrawing(write("blank.svg", svg(c.content)));
        ASSERT_TRUE(load.drawing) << load.error.toStdString();
        EXPECT_EQ(warningsOf(load.drawing->sheets.front(), c.setup).contains(blank), c.blank);
    }

    const PageSetup letter{PaperCode::Letter, OrientationCode::Portrait, 0.0};
    const DrawingLoad empty =
        loadDrawing(write("empty.pdf", pageInStreams({"q 1 0 0 1 0 0 cm Q"})));
    ASSERT_TRUE(empty.drawing) << empty.error.toStdString();
    EXPECT_EQ(warningsOf(empty.drawing->sheets.front(), letter),
              QStringList{"printed blank: the PDF page draws nothing"});
    const DrawingLoad hidden = loadDrawing(
        write("hidden.pdf", pageInStreams({"BT /F1 24 Tf 3 Tr 100 600 Td (OCR) Tj ET"})));
    ASSERT_TRUE(hidden.drawing) << hidden.error.toStdString();
    EXPECT_EQ(warningsOf(hidden.drawing->sheets.front(), letter).size(), 1);
    const DrawingLoad words =
        loadDrawing(write("words.pdf", pageInStreams({"BT /F1 24 Tf 100 600 Td (SEEN) Tj ET"})));
    ASSERT_TRUE(words.drawing) << words.error.toStdString();
    EXPECT_TRUE(warningsOf(words.drawing->sheets.front(), letter).isEmpty());
}

// A plot stamp stands in the page's corner over any sheet: drawn on a page cairo draws, and
// written over a placed PDF page.
TEST_F(ImportedDrawingTest, APlotStampStandsOnEveryKindOfPage)
{
    const DrawingLoad svg = loadDrawing(write(
        "stamped.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="200mm" height="100mm">)"
                       R"(<rect x="50" y="20" width="100" height="60"/></svg>)"));
    const DrawingLoad pdf =
        loadDrawing(write("stamped.pdf", pageInStreams({"BT /F1 24 Tf 100 600 Td (SEEN) Tj ET"})));
    ASSERT_TRUE(svg.drawing && pdf.drawing);
    for (const Sheet* sheet : {&svg.drawing->sheets.front(), &pdf.drawing->sheets.front()}) {
        SCOPED_TRACE(sheet->name.toStdString());
        QString why;
        const std::optional<QByteArray> page =
            renderPdfPage(*sheet, "stamped", {PaperCode::Letter, OrientationCode::Landscape, 0.0},
                          &why, nullptr, QStringLiteral("plan.dxf (Level 2) 2026-12-14 Straße"));
        ASSERT_TRUE(page) << why.toStdString();
        const QString file = write("stamped-page.pdf", *page);
        const QString words = runTool("pdftotext", {file, "-"});
        EXPECT_TRUE(words.contains(QStringLiteral("plan.dxf (Level 2) 2026-12-14 Straße")))
            << words.toStdString();
        // In the lower left corner: the last line pdftotext finds there.
        const QString corner =
            runTool("pdftotext", {"-x", "0", "-y", "560", "-W", "300", "-H", "52", file, "-"});
        EXPECT_TRUE(corner.contains("plan.dxf")) << corner.toStdString();
    }
}
