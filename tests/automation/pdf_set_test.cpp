// SPDX-License-Identifier: Apache-2.0
// The PDF Set printer over the bus: each drawing of a run bound into one file when it closes,
// its pages labelled and outlined by sheet, a failed page left out, a taken name never written
// over, and nothing at all left behind by a host that is killed mid-set.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <csignal>

#include "support/host_calls.h"
#include "support/mounted_tmpfs.h"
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

TEST_F(PdfSetTest, ASetThatDoesNotFitOnTheDiskFailsItsDrawingAndKeepsOnlyWhatPrinted)
{
    // A file system too small for the drawing's pages and its set.
    ASSERT_TRUE(QDir().mkpath(pdfDir()));
    const fakes::MountedTmpfs small(pdfDir(), "size=128k");
    if (!small.isMounted()) {
        GTEST_SKIP() << "a small file system needs the right to mount one: "
                     << small.error().toStdString();
    }
    startHost();
    settings.printers = {"PDF Set", "PDF Set", "PDF Set", "PDF Set", "PDF Set", "PDF Set"};
    const std::string drawing = (kExamples + "/harbour-offices.orvdrw").toStdString();
    list.entries = {drawing};
    fakes::RecordingObserver observer;
    RunPrintJob({list, progress, settings, messages, automation::obtainHost, &observer});

    // The drawing failed and said why; its set holds the pages that did print, whole, and
    // nothing else of it is on the disk.
    ASSERT_EQ(messages.shown.size(), 1u);
    // The sheets the full disk refused share one reason, said once.
    EXPECT_NE(messages.shown.front().find(drawing + ": printing failed: ") == std::string::npos
                  ? std::string::npos
              : messages.shown.front().find(" sheets (") == std::string::npos
                  ? std::string::npos
                  : messages.shown.front().find("): cannot keep the page for the PDF set: No "
                                                "space left on device"),
              std::string::npos)
        << messages.shown.front();
    ASSERT_EQ(observer.results.size(), 1u);
    EXPECT_EQ(observer.results.front().outcome, FileOutcome::PrintFailed);
    const int printed = observer.results.front().sheetsPrinted;
    EXPECT_LT(printed, 6);
    if (printed == 0) {
        EXPECT_EQ(folderEntries(), QStringList{});
    } else {
        ASSERT_EQ(folderEntries(), QStringList{"harbour-offices.pdf"});
        QProcess pages;
        pages.start("qpdf", {"--show-npages", dir.filePath("pdf/harbour-offices.pdf")});
        ASSERT_TRUE(pages.waitForFinished(30000));
        EXPECT_EQ(pages.readAllStandardOutput().trimmed().toInt(), printed);
    }
}

TEST_F(PdfSetTest, ASetThatCannotBeBoundFailsItsDrawingAfterItPrinted)
{
    // The renderer that binds this drawing's set crashes: its pages printed, its file is lost.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVANTA_TEST_RENDERER_FAULT", "crash:harbour-offices.orvdrw");
    host.setEnvironment(environment);
    startHost();
    settings.printers = {"PDF Set", "PDF Set", "PDF Set", "PDF Set", "PDF Set", "PDF Set"};
    const std::string drawing = (kExamples + "/harbour-offices.orvdrw").toStdString();
    list.entries = {drawing, (kExamples + "/mounting-bracket.DRW").toStdString()};
    fakes::RecordingObserver observer;
    RunPrintJob({list, progress, settings, messages, automation::obtainHost, &observer});

    // Reported printed as its turn ended, then failed when its set could not be written.
    ASSERT_EQ(observer.results.size(), 3u);
    EXPECT_EQ(observer.results[0].outcome, FileOutcome::Printed);
    EXPECT_EQ(observer.results[2].path, drawing);
    EXPECT_EQ(observer.results[2].outcome, FileOutcome::PrintFailed);
    EXPECT_TRUE(observer.results[2].revised);
    EXPECT_EQ(messages.shown,
              std::vector<std::string>{
                  "These files were not printed:\n" + drawing +
                  ": printing failed: the PDF set of \"harbour-offices.orvdrw\" could not "
                  "be written: binding the PDF set harbour-offices.orvdrw stopped its renderer "
                  "(signal 6, Aborted)"});
    // The other drawing's set is whole; nothing of the lost one is left.
    EXPECT_EQ(folderEntries(), QStringList{"mounting-bracket.pdf"});
}

TEST_F(PdfSetTest, AHostKilledAtAnyMomentOfASetLeavesTheSetWholeOrNothing)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // -1: the control, in which the host is left alone and must write the set whole.
    for (const int delayMs : {-1, 0, 5, 15, 30, 60, 120}) {
        SCOPED_TRACE(delayMs);
        host.kill();
        QDir(pdfDir()).removeRecursively();
        startHost();
        // Every sheet printed to the set and the document closed, all asked at once; the host
        // is killed a moment into the work.
        const QString document = fakes::openDocument(bus, kExamples + "/harbour-offices.orvdrw");
        ASSERT_NE(document, "/");
        bus.call(fakes::applicationCall("ActivePrinter", {"PDF Set"}), QDBus::Block, 30000);
        std::vector<QDBusPendingCall> calls;
        for (int sheet = 0; sheet < 6; ++sheet) {
            calls.push_back(bus.asyncCall(fakes::printOutCall(document), 30000));
            calls.push_back(
                bus.asyncCall(fakes::hostCall(document, "Orvanta.Document", "SheetNext"), 30000));
        }
        calls.push_back(
            bus.asyncCall(fakes::applicationCall("QuitDoc", {"harbour-offices.orvdrw"}), 30000));
        if (delayMs < 0) {
            for (QDBusPendingCall& call : calls) {
                QDBusPendingCallWatcher(call).waitForFinished();
                ASSERT_FALSE(call.isError()) << call.error().message().toStdString();
            }
        } else {
            QTest::qWait(delayMs);
            ::kill(static_cast<pid_t>(host.processId()), SIGKILL);
            ASSERT_TRUE(host.waitForExit(30000));
        }
        const QStringList left = folderEntries();
        if (left.isEmpty()) {
            ASSERT_GE(delayMs, 0) << "the control run wrote no set";
            continue;
        }
        // The set was named only once it was complete.
        ASSERT_EQ(left, QStringList{"harbour-offices.pdf"});
        QProcess pages;
        pages.start("qpdf", {"--show-npages", dir.filePath("pdf/harbour-offices.pdf")});
        ASSERT_TRUE(pages.waitForFinished(30000));
        EXPECT_EQ(pages.readAllStandardOutput().trimmed(), "6");
    }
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
