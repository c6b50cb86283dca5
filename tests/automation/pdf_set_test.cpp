// SPDX-License-Identifier: Apache-2.0
// The PDF Set printer over the bus: each drawing of a run bound into one file when it closes,
// its pages labelled and outlined by sheet, a failed page left out, a taken name never written
// over, and nothing at all left behind by a host that is killed mid-set.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <csignal>

#include "support/real_host_run.h"

namespace quillset {
namespace {

const QString kExamples = QStringLiteral(QUILLSET_EXAMPLES_DIR);

class PdfSetTest : public fakes::RealHostRunTest {
protected:
    void startHost()
    {
        ASSERT_TRUE(host.start({"--pdf-dir", pdfDir()})) << host.standardError().toStdString();
    }

    QStringList folderEntries() const
    {
        return QDir(pdfDir()).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    // What qpdf reads of a file: its page labels and its outline titles, in order.
    static std::pair<QStringList, QStringList> labelsAndOutline(const QString& pdf)
    {
        QProcess qpdf;
        qpdf.start("qpdf", {"--json", "--json-key=pagelabels", "--json-key=outlines", pdf});
        EXPECT_TRUE(qpdf.waitForFinished(30000));
        const QJsonObject json = QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object();
        QStringList labels;
        for (const QJsonValue& label : json.value("pagelabels").toArray()) {
            labels << label.toObject().value("label").toObject().value("/P").toString().mid(2);
        }
        QStringList outline;
        for (const QJsonValue& item : json.value("outlines").toArray()) {
            outline << item.toObject().value("title").toString();
        }
        return {labels, outline};
    }

    static QString writeDrawing(const QString& path, const QJsonArray& sheets)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QJsonDocument(
                QJsonObject{{"format", "orvanta-drawing"}, {"version", 1}, {"sheets", sheets}})
                .toJson());
        return path;
    }
};

TEST_F(PdfSetTest, EachDrawingOfARunBecomesOneFileLabelledAndOutlinedBySheet)
{
    startHost();
    // The third drawing's second sheet is over what a page may hold: it fails, and is left out.
    const QString failing = writeDrawing(
        dir.filePath("failing.drw"),
        {QJsonObject{{"name", "Plan"}, {"paperSize", 1}},
         QJsonObject{{"name", "Notes"},
                     {"paperSize", 1},
                     {"items", QJsonArray{QJsonObject{
                                   {"text", QJsonArray{10, 10, QString(20000, u'x')}}}}}}});
    settings.printers = {"PDF Set", "PDF Set", "PDF Set", "PDF Set", "PDF Set", "PDF Set"};
    list.entries = {(kExamples + "/harbour-offices.orvdrw").toStdString(),
                    (kExamples + "/mounting-bracket.DRW").toStdString(), failing.toStdString()};
    run();

    EXPECT_EQ(folderEntries(),
              (QStringList{"failing.pdf", "harbour-offices.pdf", "mounting-bracket.pdf"}));
    const auto [labels, outline] = labelsAndOutline(dir.filePath("pdf/harbour-offices.pdf"));
    const QStringList sheets{"Cover",      "Notes",     "Floor Plan",
                             "Elevations", "Site Plan", "Door Schedule"};
    EXPECT_EQ(labels, sheets);
    EXPECT_EQ(outline, sheets);
    EXPECT_EQ(labelsAndOutline(dir.filePath("pdf/mounting-bracket.pdf")).second,
              QStringList{"Bracket"});
    EXPECT_EQ(labelsAndOutline(dir.filePath("pdf/failing.pdf")).second, QStringList{"Plan"});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown.front().find("failing.drw: printing failed"), std::string::npos);

    // The pages, words and all, are those the host drew, and the file is sound.
    QProcess text;
    text.start("pdftotext", {dir.filePath("pdf/harbour-offices.pdf"), "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    EXPECT_TRUE(text.readAllStandardOutput().contains("Sheet: Door Schedule"));

    // The same drawing again: a second file beside the first, never over it.
    list.entries = {(kExamples + "/mounting-bracket.DRW").toStdString()};
    run();
    EXPECT_TRUE(folderEntries().contains("mounting-bracket (2).pdf"));
}

TEST_F(PdfSetTest, AHostKilledInTheMiddleOfASetLeavesNothingBehind)
{
    startHost();
    const std::shared_ptr<HostApplication> app = automation::obtainHost();
    ASSERT_TRUE(app);
    std::int32_t loadErrors = 0;
    const auto doc =
        app->OpenDocSilent((kExamples + "/harbour-offices.orvdrw").toStdString(), 3, loadErrors);
    ASSERT_TRUE(doc);
    app->ActivePrinter("PDF Set");
    doc->PrintOut2(1, 1, 1, false, "", 0.0, false, "");
    doc->SheetNext();
    doc->PrintOut2(2, 2, 1, false, "", 0.0, false, "");
    ::kill(static_cast<pid_t>(host.processId()), SIGKILL);
    ASSERT_TRUE(host.waitForExit(30000));
    EXPECT_EQ(folderEntries(), QStringList{});
}

}  // namespace
}  // namespace quillset
