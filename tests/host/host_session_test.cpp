// SPDX-License-Identifier: Apache-2.0
// The host's session without the bus: what a file's content makes of it, who closes which
// document by title, and how the PDF printer numbers its pages.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "bus/plot_stamp.h"
#include "destinations/pdf_folder.h"
#include "formats/format_registry.h"
#include "formats/own/own_drawing.h"
#include "model/drawing.h"
#include "session/host_session.h"

namespace {

using namespace orvanta;

// Builds the JSON of a one-sheet drawing in the host's own format, putting the paperSize value in
// exactly as given, so a test can pass any JSON value, even a string, a fraction or null.
QByteArray drawingJson(const QString& sheetName, const QJsonValue& sizeCode)
{
    const QJsonObject sheet{{"name", sheetName}, {"paperSize", sizeCode}};
    return QJsonDocument(QJsonObject{{"format", "orvanta-drawing"},
                                     {"version", 1},
                                     {"sheets", QJsonArray{sheet}}})
        .toJson();
}

// The sheet name carries a "%PDF-1.7" marker, yet the file still loads as a JSON drawing, so that
// marker inside the bytes must not make the loader take the file for a PDF.
TEST(DrawingContent, ADrawingThatMentionsAPdfVersionIsStillJson)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("notes.drw"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(drawingJson("Notes on %PDF-1.7 export", 2));
    file.close();
    const DrawingLoad load = loadDrawing(file.fileName());
    ASSERT_TRUE(load.drawing) << load.error.toStdString();
    EXPECT_EQ(load.drawing->sheets.front().name, "Notes on %PDF-1.7 export");
    // The code 2 written by drawingJson comes back as AnsiB.
    EXPECT_EQ(load.drawing->sheets.front().sizeCode, SheetSizeCode::AnsiB);
}

TEST(DrawingContent, SheetSizeCodesTakeEveryWholeNumberAndSayWhatIsWrongOtherwise)
{
    // Both ends of a signed 32-bit int load as themselves. One past the top, a fraction, a string
    // and null are refused, each with its own reason after the shared message prefix.
    const struct {
        QJsonValue code;
        int loaded;  // the code GetProperties gives, where it loads
        const char* why;
    } cases[] = {
        {-2147483648.0, -2147483648, nullptr},
        {2147483647.0, 2147483647, nullptr},
        {2147483648.0, 0, "it is outside the range of a 32-bit whole number"},
        {1.5, 0, "it is not a whole number"},
        {"4", 0, "it is not a number"},
        {QJsonValue(), 0, "it is not a number"},
    };
    for (const auto& c : cases) {
        // The value is wrapped in an array for the trace because QJsonDocument holds only an array
        // or an object, never a bare number or null.
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.code}).toJson().toStdString());
        // parseDrawing reads bytes directly, so no file is written for these cases.
        const DrawingLoad load = parseDrawing(drawingJson("S", c.code));
        if (c.why == nullptr) {
            ASSERT_TRUE(load.drawing) << load.error.toStdString();
            EXPECT_EQ(toInt(load.drawing->sheets.front().sizeCode), c.loaded);
        } else {
            EXPECT_FALSE(load.drawing);
            EXPECT_EQ(load.error,
                      QStringLiteral("sheet \"S\" needs a whole-number \"paperSize\": ") +
                          QLatin1String(c.why));
        }
    }
}

TEST(HostSession, ACallersDocumentsAreItsOwn)
{
    const DrawingSummary drawing{3, 0, 0, {{"Sheet", SheetSizeCode::AnsiAPortrait, {}}}};
    HostSession session;
    QString why;
    // The same file opened by two callers is two documents.
    const int first = session.adopt(drawing, {1, "/plans/plan.drw", {}}, "plan.drw", ":1.10", &why);
    const int second =
        session.adopt(drawing, {2, "/plans/plan.drw", {}}, "plan.drw", ":1.20", &why);
    ASSERT_GT(second, first);

    // Each sees its own and not the other's.
    EXPECT_NE(session.document(first, ":1.10"), nullptr);
    // A document number is looked up only with the caller that adopted it. Any other caller gets
    // null.
    EXPECT_EQ(session.document(first, ":1.20"), nullptr);
    EXPECT_EQ(session.document(second, ":1.10"), nullptr);
    // A caller with no document of a title closes nothing, even when another has one.
    EXPECT_EQ(session.quit("plan.drw", ":1.30"), 0);
    // quit closes the caller's document of that title and returns its number. Asked again, it
    // finds none and returns 0, while the first caller's document stays open.
    EXPECT_EQ(session.quit("plan.drw", ":1.20"), second);
    EXPECT_EQ(session.quit("plan.drw", ":1.20"), 0);
    EXPECT_NE(session.document(first, ":1.10"), nullptr);

    // A drawing without a sheet, as only a broken renderer could report one, is no document.
    EXPECT_EQ(
        session.adopt(DrawingSummary{}, {3, "/plans/empty.drw", {}}, "empty.drw", ":1.10", &why),
        0);
    // On refusal adopt returns 0 and puts the reason in why.
    EXPECT_EQ(why, "the drawing has no sheets");
}

TEST(PdfFolderNumbering, PagesCountOnFromTheHighestNumberAlreadyInTheFolder)
{
    QTemporaryDir dir;
    // Only names beginning with four digits and a dash count, so 0012 is the highest. "0099x…"
    // would have led to 0100 and "123…" to 0124, and neither does.
    for (const char* name : {"0001-harbour-offices-Cover.pdf", "0012-harbour-offices-Plan.pdf",
                             "0099x-not-a-page.pdf", "123-too-short.pdf", "notes.txt"}) {
        // Empty files are enough here, since the numbering goes by the names.
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    }
    PdfFolder folder(dir.path());
    const QByteArray page = "%PDF-1.4\n";
    QString why;
    // The same title and sheet written twice make two files, each numbered one past the last, and
    // the first is not overwritten.
    ASSERT_TRUE(folder.writePage("single-letter", "Sheet", page, &why)) << why.toStdString();
    ASSERT_TRUE(folder.writePage("single-letter", "Sheet", page, &why)) << why.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("0013-single-letter-Sheet.pdf")));
    EXPECT_TRUE(QFile::exists(dir.filePath("0014-single-letter-Sheet.pdf")));
    EXPECT_EQ(folder.pagesWritten(), 2);
}

}  // namespace

namespace {

TEST(PlotStamp, FieldsAreFilledOnceAndTheLineStaysOneShortLine)
{
    // The sheet value is itself "{sheet}" and is left as it is, because filled values are not
    // filled again. An empty printer becomes "default printer", and the unknown {x} stays as
    // written.
    const StampFields fields{
        "plan.dxf", "{sheet}", "", 0.02, QDateTime(QDate(2026, 12, 14), QTime(9, 5)), "ada"};
    EXPECT_EQ(
        filledStamp("{file} / {sheet} / {date} {time} / {printer} / {scale} / {user} {x}", fields),
        "plan.dxf / {sheet} / 2026-12-14 09:05 / default printer / 0.02 / ada {x}");
    StampFields fitted = fields;
    // A scale of 0 prints as "fit".
    fitted.scale = 0;
    fitted.printer = "plotter";
    EXPECT_EQ(filledStamp("{printer} {scale}", fitted), "plotter fit");
    // Line breaks and tabs become spaces, keeping the stamp one line, and over-long text is cut to
    // kMaxStampCharacters.
    EXPECT_EQ(filledStamp("a\nb\tc", fields), "a b c");
    EXPECT_EQ(filledStamp(QString(500, u'x'), fields).size(), kMaxStampCharacters);
}

}  // namespace
