// SPDX-License-Identifier: Apache-2.0
// The print run against a real orvanta-host on the session bus, through the D-Bus client.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <sys/stat.h>

#include "automation/host_launcher.h"
#include "engine/print_run.h"
#include "support/cups_jobs.h"
#include "support/drawing_set_fixtures.h"
#include "support/host_process.h"
#include "support/pdf_pages.h"
#include "support/real_host_run.h"
#include "support/recording_run_services.h"

namespace quillset {
namespace {

using fakes::HostProcess;
using Strings = std::vector<std::string>;

// The six-sheet sample set that most of these tests print; its pages come out named Cover, Notes,
// Floor Plan, Elevations, Site Plan and Door Schedule.
const QString kSample = QStringLiteral(QUILLSET_EXAMPLES_DIR "/harbour-offices.orvdrw");
// Page sizes as pdfPageSizes reports them, in PDF points of 1/72 inch: 792 x 612 is Letter (8.5 x
// 11 in) turned landscape, since 11 x 72 = 792 and 8.5 x 72 = 612.
const QSize kLetterLandscape(792, 612);
const QSize kLetterPortrait(612, 792);
// 17 x 11 in turned landscape: 17 x 72 = 1224 by 11 x 72 = 792.
const QSize k11x17Landscape(1224, 792);

// Builds on the real-host fixture, whose host, dir, list, settings, messages, run() and pdfDir()
// these tests use. It adds a trace file the host writes and helpers that read back both the
// printed PDFs and the calls the host received.
class HostAutomationTest : public fakes::RealHostRunTest {
protected:
    void TearDown() override
    {
        RealHostRunTest::TearDown();
        // Some tests set ORVANTA_HOST with qputenv. Clearing it here keeps it from reaching the
        // tests that follow, even when a test fails before it can clear it itself.
        qunsetenv("ORVANTA_HOST");
    }

    // The host gets this path through --trace in startHost and writes one JSON object per line
    // into it, one for each call it receives.
    QString tracePath() const { return dir.filePath("trace.jsonl"); }

    void startHost(const QStringList& extra = {})
    {
        // Extra arguments, such as --date-code, follow the standard ones. A failing ASSERT here
        // only returns from this helper, so a test that calls it goes on running after a failed
        // start.
        ASSERT_TRUE(host.start(QStringList{"--pdf-dir", pdfDir(), "--trace", tracePath()} + extra));
    }

    QStringList printedFiles() const
    {
        // Sorting by name puts the pages in print order, since every name begins with its
        // four-digit running number.
        return QDir(pdfDir()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    }

    // "member(args)" for each traced call whose member is listed.
    QStringList traced(const QStringList& members) const
    {
        QFile file(tracePath());
        file.open(QIODevice::ReadOnly);
        QStringList out;
        // The empty piece after the last newline, or any line that is not a JSON object, gives an
        // empty object whose member is an empty string, so it matches none of the listed members
        // and is skipped.
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject call = QJsonDocument::fromJson(line).object();
            const QString member = call.value("member").toString();
            if (members.contains(member)) {
                // The arguments are re-serialised compactly and appended to the member name. For
                // example, a call with member OpenDocSilent and args ["x",3,0] becomes
                // OpenDocSilent["x",3,0].
                const QByteArray args =
                    QJsonDocument(call.value("args").toArray()).toJson(QJsonDocument::Compact);
                out << member + QString::fromUtf8(args);
            }
        }
        return out;
    }
};

TEST_F(HostAutomationTest, PrintsEverySheetOfTheSampleInOrderWithItsPaper)
{
    startHost();
    list.entries = {kSample.toStdString()};
    // Only this fourth entry of the scales is set. In the trace below, only the fourth sheet's
    // PrintOut2 carries 0.5, and every other sheet passes 0.
    settings.scales[3] = "0.5";
    run();

    // The message after << is only built when the expectation fails, that is when shown is
    // non-empty, so front() always has an element to return.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
    const QStringList expectedFiles{"0001-harbour-offices.orvdrw-Cover.pdf",
                                    "0002-harbour-offices.orvdrw-Notes.pdf",
                                    "0003-harbour-offices.orvdrw-Floor Plan.pdf",
                                    "0004-harbour-offices.orvdrw-Elevations.pdf",
                                    "0005-harbour-offices.orvdrw-Site Plan.pdf",
                                    "0006-harbour-offices.orvdrw-Door Schedule.pdf"};
    // ASSERT rather than EXPECT, so the loop below only indexes expectedSizes when there are
    // exactly six files.
    ASSERT_EQ(printedFiles(), expectedFiles);
    // The last sheet is of another size: it keeps the setup the sheet before it left.
    const QList<QSize> expectedSizes{kLetterLandscape, kLetterPortrait, k11x17Landscape,
                                     k11x17Landscape,  k11x17Landscape, k11x17Landscape};
    for (int i = 0; i < expectedFiles.size(); ++i) {
        SCOPED_TRACE(expectedFiles[i].toStdString());
        // Each PDF must hold exactly one page, of the size its sheet was set up for.
        EXPECT_EQ(fakes::pdfPageSizes(QDir(pdfDir()).filePath(expectedFiles[i])),
                  QList<QSize>{expectedSizes[i]});
    }

    const QString doc = "/Documents/1";
    // The expected trace: one silent open with the path, 3 and 0, then three SheetPrevious steps
    // before anything prints. After that, each sheet gets the PDF printer, two PrintSetup calls
    // and a PrintOut2 whose first two arguments are its own sheet number, followed by a SheetNext.
    // The sixth sheet is the only one without PrintSetup calls.
    EXPECT_EQ(traced({"OpenDocSilent", "SheetPrevious", "SheetNext", "ActivePrinter", "PrintSetup",
                      "PrintOut2", "QuitDoc"}),
              (QStringList{"OpenDocSilent[\"" + kSample + "\",3,0]",
                           "SheetPrevious[]",
                           "SheetPrevious[]",
                           "SheetPrevious[]",
                           "ActivePrinter[\"PDF\"]",
                           "PrintSetup[0,1]",
                           "PrintSetup[1,2]",
                           "PrintOut2[1,1,1,false,\"\",0,false,\"\"]",
                           "SheetNext[]",
                           "ActivePrinter[\"PDF\"]",
                           "PrintSetup[0,1]",
                           "PrintSetup[1,1]",
                           "PrintOut2[2,2,1,false,\"\",0,false,\"\"]",
                           "SheetNext[]",
                           "ActivePrinter[\"PDF\"]",
                           "PrintSetup[0,17]",
                           "PrintSetup[1,2]",
                           "PrintOut2[3,3,1,false,\"\",0,false,\"\"]",
                           "SheetNext[]",
                           "ActivePrinter[\"PDF\"]",
                           "PrintSetup[0,17]",
                           "PrintSetup[1,2]",
                           "PrintOut2[4,4,1,false,\"\",0.5,false,\"\"]",
                           "SheetNext[]",
                           "ActivePrinter[\"PDF\"]",
                           "PrintSetup[0,17]",
                           "PrintSetup[1,2]",
                           "PrintOut2[5,5,1,false,\"\",0,false,\"\"]",
                           "SheetNext[]",
                           "ActivePrinter[\"PDF\"]",
                           "PrintOut2[6,6,1,false,\"\",0,false,\"\"]",
                           "SheetNext[]",
                           "QuitDoc[\"harbour-offices.orvdrw\"]"}));
    // What cannot change while the run has the host and the document is asked once: its build,
    // and each sheet's name however often the run steps onto the sheet.
    EXPECT_EQ(traced({"DateCode"}).size(), 1);
    // One GetName per sheet, although the run visits sheets more than once (the SheetPrevious and
    // SheetNext steps above).
    EXPECT_EQ(traced({"GetName"}).size(), expectedFiles.size());
}

TEST_F(HostAutomationTest, ASheetNoSetupChangesPrintsOnItsOwnPaper)
{
    startHost();
    // An ISO A1 landscape sheet and a sheet too small to be paper, each alone in its drawing:
    // "all other sizes" get no setup, so each prints on the paper it stands on, where that is
    // paper a printer can take, else on Letter as before.
    const struct {
        const char* file;
        QJsonArray size;
        QSize page;
    } cases[] = {
        {"a1.drw", QJsonArray{841, 594}, QSize(2384, 1684)},
        {"tiny.drw", QJsonArray{45, 59}, kLetterPortrait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(dir.filePath(c.file));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Both cases give the same paperSize and differ only in size, so the page size can only
        // come from the sheet's own dimensions.
        file.write(QJsonDocument(QJsonObject{{"format", "orvanta-drawing"},
                                             {"version", 1},
                                             {"sheets", QJsonArray{QJsonObject{{"name", "Only"},
                                                                               {"paperSize", 13},
                                                                               {"size", c.size}}}}})
                       .toJson());
        file.close();
        // Pages from earlier cases stay in the folder, so success is counted as one more page than
        // before this case.
        const qsizetype before = printedFiles().size();
        list.entries = {file.fileName().toStdString()};
        run();
        ASSERT_EQ(printedFiles().size(), before + 1) << messages.shown.size();
        // Whatever running number the second case's page gets, it sorts after the first case's
        // page, so back() is the page just printed.
        EXPECT_EQ(fakes::pdfPageSizes(QDir(pdfDir()).filePath(printedFiles().back())),
                  QList<QSize>{c.page});
    }
}

TEST_F(HostAutomationTest, AttachesToTheRunningHost)
{
    // The date code passed to the host is what proves below that obtainHost reached this host
    // rather than one it started itself.
    startHost({"--date-code", "2000001"});
    const std::shared_ptr<HostApplication> app = automation::obtainHost();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->DateCode(), 2000001);
}

TEST_F(HostAutomationTest, OldDateCodeOpensWithOpenDoc)
{
    startHost({"--date-code", "1998165"});
    list.entries = {QString(QUILLSET_EXAMPLES_DIR "/mounting-bracket.DRW").toStdString()};
    run();
    // Together the two members must appear exactly once, so the document was opened one way and
    // never both ways.
    EXPECT_EQ(traced({"OpenDoc", "OpenDocSilent"}).size(), 1);
    // The "[" after the name excludes OpenDocSilent, whose name merely starts with OpenDoc.
    EXPECT_TRUE(traced({"OpenDoc"}).front().startsWith("OpenDoc["));
    EXPECT_EQ(printedFiles(), QStringList{"0001-mounting-bracket.DRW-Bracket.pdf"});
}

TEST_F(HostAutomationTest, StartsAHostInTheBackgroundWhenNoneRuns)
{
    // No host is started in this test. The run itself must launch the program named here and find
    // it on the bus.
    qputenv("ORVANTA_HOST", ORVANTA_HOST_PATH);
    // The launched host takes its PDF folder from this variable, since nothing passes it
    // --pdf-dir. It is cleared right after the run so later tests do not inherit it.
    qputenv("ORVANTA_PDF_DIR", pdfDir().toUtf8());
    list.entries = {QString(QUILLSET_EXAMPLES_DIR "/mounting-bracket.DRW").toStdString()};
    run();
    qunsetenv("ORVANTA_PDF_DIR");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(printedFiles(), QStringList{"0001-mounting-bracket.DRW-Bracket.pdf"});
}

TEST_F(HostAutomationTest, HostThatCannotBeStartedIsNotRunning)
{
    // A path inside the empty temporary folder, so launching it fails. The run must report the
    // same message it gives for a host that is not there.
    qputenv("ORVANTA_HOST", dir.filePath("no-such-host").toUtf8());
    list.entries = {kSample.toStdString()};
    run();
    EXPECT_EQ(messages.shown, Strings{"Error! Orvanta not running!"});
}

// A progress sink that kills the host when the second sheet is about to print.
class KillingProgress : public fakes::RecordingProgress {
public:
    // Holds a reference only, so the host must outlive this sink.
    explicit KillingProgress(HostProcess& host) : host_(host) {}
    void setStatusText(const std::string& text) override
    {
        RecordingProgress::setStatusText(text);
        // The text must match verbatim, including the four dots. "Notes" is the second sheet, so
        // the host dies after exactly one page was written.
        if (text == "Printing Notes....") {
            host_.kill();
        }
    }

private:
    HostProcess& host_;
};

TEST_F(HostAutomationTest, HostKilledDuringTheRunEndsIt)
{
    startHost();
    KillingProgress killing(host);
    // Two copies of the set, so the test shows that the whole run ends: one error message, and the
    // second file is never attempted.
    list.entries = {kSample.toStdString(), kSample.toStdString()};
    // RunPrintJob is called directly instead of run() so that the killing sink takes the place of
    // the fixture's progress sink. obtainHost is passed as the way to reach the host.
    RunPrintJob({list, killing, settings, messages, automation::obtainHost});
    EXPECT_EQ(messages.shown, Strings{"Error! Orvanta not running!"});
    EXPECT_EQ(printedFiles().size(), 1);
}

TEST_F(HostAutomationTest, BrokenFilesLoadAsNullAndTheHostSaysWhy)
{
    startHost();
    // A directory whose name ends in .drw, so only its type can reject it.
    QDir(dir.path()).mkdir("folder.drw");
    QFile big(dir.filePath("big.drw"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte, so the file looks like JSON to a reader that checks its start.
    ASSERT_EQ(big.write("{"), 1);  // a JSON drawing, as far as its start tells
    // 16 x 1024 x 1024 + 1 = 16,777,217 bytes: one byte past 16 MiB, the smallest size that must
    // be refused.
    ASSERT_TRUE(big.resize(16 * 1024 * 1024 + 1));
    big.close();
    // A FIFO that a plain read-only open would block on until a writer appears, so the host must
    // reject it by its type.
    ASSERT_EQ(::mkfifo(dir.filePath("pipe.drw").toLocal8Bit().constData(), 0600), 0);

    const QString data = QUILLSET_TEST_DATA_DIR "/broken/";
    const struct {
        QString path;
        const char* why;
    } cases[] = {
        {data + "malformed.orvdrw", "malformed JSON"},
        {data + "truncated.orvdrw", "truncated JSON"},
        {data + "empty.drw", "the file is empty"},
        {data + "no-sheets.orvdrw", "the drawing has no sheets"},
        {data + "duplicate-names.drw", "two sheets are named \"S\""},
        {data + "other-format.drw", "not an Orvanta drawing"},
        {data + "bad-item.orvdrw", "an item that is not a line"},
        {dir.filePath("folder.drw"), "it is a directory"},
        {dir.filePath("big.drw"), "larger than 16 MiB"},
        {dir.filePath("missing.drw"), "no such file"},
        {dir.filePath("pipe.drw"), "not a regular file"},
        {"/dev/zero", "not a regular file"},
    };
    const std::shared_ptr<HostApplication> app = automation::obtainHost();
    ASSERT_TRUE(app);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        std::int32_t loadErrors = 0;
        // Both ways of opening must return no document for every case. loadErrors is only passed
        // by reference and not checked.
        EXPECT_EQ(app->OpenDocSilent(c.path.toStdString(), 3, loadErrors), nullptr);
        EXPECT_EQ(app->OpenDoc(c.path.toStdString(), 3), nullptr);
        // The host writes its reasons to standard error, which accumulates over all cases. The
        // second "not a regular file" case is therefore already satisfied by the pipe's text. Each
        // wait ends after at most 10 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.standardError().contains(c.why); }, 10000))
            << host.standardError().toStdString();
    }
    // After every failed open the host still answers, with the date code a host started without
    // --date-code reports.
    EXPECT_EQ(app->DateCode(), 2004100);
}

TEST_F(HostAutomationTest, BadCallsGetErrorRepliesAndTheHostStaysUp)
{
    startHost();
    const std::shared_ptr<HostApplication> app = automation::obtainHost();
    ASSERT_TRUE(app);
    std::int32_t loadErrors = 0;
    const auto doc = app->OpenDocSilent(kSample.toStdString(), 3, loadErrors);
    ASSERT_TRUE(doc);

    // Out-of-range arguments through the typed client come back as HostRefused exceptions rather
    // than as crashes or ignored calls.
    EXPECT_THROW(doc->PrintSetup(0, 99), HostRefused);
    EXPECT_THROW(doc->PrintSetup(1, 3), HostRefused);
    EXPECT_THROW(doc->PrintSetup(7, 1), HostRefused);
    EXPECT_THROW(doc->PrintOut2(1, 1, 1, false, "", -1.0, false, ""), HostRefused);
    EXPECT_THROW(app->ActivePrinter("No Such Printer"), HostRefused);
    EXPECT_THROW(app->QuitDoc("never-opened.drw"), HostRefused);

    // Raw calls with the wrong argument types or to objects that do not exist.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Each case names the object path, interface, member, raw arguments and expected D-Bus error
    // name. Malformed arguments and unknown members give the standard D-Bus errors. A document or
    // sheet path of the right form with a number that does not exist gives Orvanta.Error.Refused.
    // A path that is not of the document form at all gives Orvanta.Error.UnknownObject.
    const struct {
        const char* path;
        const char* interface;
        const char* member;
        QVariantList args;
        const char* errorName;
    } rawCases[] = {
        {"/Documents/1",
         "Orvanta.Document",
         "PrintSetup",
         {0, 17},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"/Application",
         "Orvanta.Application",
         "OpenDoc",
         {QString("x")},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"/Application",
         "Orvanta.Application",
         "Explode",
         {},
         "org.freedesktop.DBus.Error.UnknownMethod"},
        {"/Documents/1",
         "Orvanta.Application",
         "DateCode",
         {},
         "org.freedesktop.DBus.Error.UnknownMethod"},
        {"/Documents/99", "Orvanta.Document", "GetType", {}, "Orvanta.Error.Refused"},
        {"/Documents/1/Sheets/42", "Orvanta.Sheet", "GetName", {}, "Orvanta.Error.Refused"},
        {"/Documents/x", "Orvanta.Document", "GetType", {}, "Orvanta.Error.UnknownObject"},
    };
    for (const auto& c : rawCases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.member);
        QDBusMessage call =
            QDBusMessage::createMethodCall("Orvanta.Application", c.path, c.interface, c.member);
        call.setArguments(c.args);
        // A 5 s limit, so a host that stops answering fails this case instead of hanging the test.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName().toStdString(), c.errorName);
    }

    // Closing the document by its title makes its proxy stale. The host refuses further calls on
    // it, yet still answers the application and keeps running.
    app->QuitDoc(doc->GetTitle());
    EXPECT_THROW(doc->GetType(), HostRefused);
    EXPECT_EQ(app->DateCode(), 2004100);
    EXPECT_TRUE(host.isRunning());
}

// One spooled job as read back from the scheduler, including the path of its spool file.
struct PrintedPage {
    int job = 0;
    QString queue;
    QString file;
    QSize size;  // of its one page, or empty when it has not exactly one
};

// The jobs spooled after the first `before`, once there are `count` more, in job order.
QList<PrintedPage> pagesPrintedAfter(int before, int count)
{
    // Waits for at least before + count jobs. For example, with before = 3 and count = 7 it waits
    // for 10 jobs and returns the 4th to the 10th.
    const QMap<int, fakes::CupsJob> jobs = fakes::cupsJobsOnceThere(before + count);
    // If fewer jobs arrived in time, this records a failure and the returned list is simply
    // shorter, which the callers' comparisons then show.
    EXPECT_GE(jobs.size(), before + count);
    QList<PrintedPage> pages;
    // QMap keys come out in ascending job number, so mid(before) skips the jobs that existed
    // before the run and keeps the new ones in spool order.
    for (const int job : jobs.keys().mid(before)) {
        const QList<QSize> sizes = fakes::pdfPageSizes(jobs[job].file);
        pages.append(
            {job, jobs[job].queue, jobs[job].file, sizes.size() == 1 ? sizes.front() : QSize()});
    }
    return pages;
}

// Queue and page size of each.
QList<std::pair<QString, QSize>> queuesAndSizes(const QList<PrintedPage>& pages)
{
    QList<std::pair<QString, QSize>> out;
    for (const PrintedPage& page : pages) {
        // Job number and file are dropped so the result can be compared with a fixed expected
        // list.
        out.append({page.queue, page.size});
    }
    return out;
}

// Every method and signal of an introspection text with its arguments, as
// "interface member(direction type, ...)", in order.
QStringList membersOf(const QString& xml)
{
    QStringList members;
    QXmlStreamReader reader(xml);
    QString interface;
    // The element name decides what happens to each start element, so other elements such as
    // property and annotation add nothing.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == u"interface") {
            // Remembered so that every method and signal that follows is prefixed with its
            // interface.
            interface = attributes.value("name").toString();
        } else if (reader.name() == u"method" || reader.name() == u"signal") {
            // Opens an entry such as "Orvanta.Application OpenDocSilent(" that the following arg
            // elements extend. The entry keeps a trailing comma and is never closed, which is
            // harmless because both sides of a comparison are built the same way.
            members << interface + " " + attributes.value("name").toString() + "(";
        } else if (reader.name() == u"arg" && !members.isEmpty()) {
            // A signal's arg without a direction attribute adds an empty direction, giving " s,".
            // The isEmpty guard drops args that come before any method.
            members.back() += attributes.value("direction").toString() + " " +
                              attributes.value("type").toString() + ",";
        }
    }
    return members;
}

TEST_F(HostAutomationTest, EveryObjectDescribesItsInterfaceToIntrospection)
{
    startHost();
    const std::shared_ptr<HostApplication> app = automation::obtainHost();
    std::int32_t loadErrors = 0;
    // An open document is needed so that /Documents/1 and its first sheet exist to be
    // introspected.
    ASSERT_TRUE(app->OpenDocSilent(kSample.toStdString(), 3, loadErrors));
    auto introspect = [](const QString& path) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            "Orvanta.Application", path, "org.freedesktop.DBus.Introspectable", "Introspect");
        // The reply's first argument is the XML text. If the call errors, this yields an empty
        // string, and the contains checks below then fail.
        return QDBusConnection::sessionBus().call(call).arguments().value(0).toString();
    };
    const QString application = introspect("/Application");
    const QString document = introspect("/Documents/1");
    const QString sheet = introspect("/Documents/1/Sheets/1");
    // Exact text, indentation included, is compared below, so a change in how the host formats its
    // XML fails these checks.
    EXPECT_TRUE(application.contains("<interface name=\"Orvanta.Application\">"));
    EXPECT_TRUE(
        application.contains("<method name=\"OpenDocSilent\">\n"
                             "      <arg direction=\"in\" type=\"s\"/>\n"
                             "      <arg direction=\"in\" type=\"i\"/>\n"
                             "      <arg direction=\"in\" type=\"i\"/>\n"
                             "      <arg direction=\"out\" type=\"o\"/>\n"
                             "      <arg direction=\"out\" type=\"i\"/>\n"));
    EXPECT_TRUE(application.contains("<signal name=\"LoadFailed\">"));
    EXPECT_TRUE(document.contains("<method name=\"PrintOut2\">"));
    // Exactly seven methods on a document object, so no member can be added or removed unnoticed.
    EXPECT_EQ(document.count("<method "), 7);
    // A variant array is one argument, not an array and a variant.
    EXPECT_TRUE(
        sheet.contains("<method name=\"GetProperties\">\n"
                       "      <arg direction=\"out\" type=\"av\"/>\n"
                       "    </method>"));

    // The interface file installed for others to read says what the host says of itself.
    QFile installed(QUILLSET_DATA_DIR "/Orvanta.Application.xml");
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    // The installed file must list the same members, in the same order, as the three live objects
    // put together: application, document, then sheet.
    EXPECT_EQ(membersOf(QString::fromUtf8(installed.readAll())),
              membersOf(application) + membersOf(document) + membersOf(sheet));
}

TEST_F(HostAutomationTest, EachSheetGoesToItsCategorysCupsQueue)
{
    // Without the variable that points at the private scheduler's spool, the test is skipped
    // rather than failed.
    if (qEnvironmentVariable("QUILLSET_TEST_CUPS_SPOOL").isEmpty()) {
        GTEST_SKIP() << "needs the private CUPS scheduler that ./test.sh starts";
    }
    // The first sheet of this set is ISO A1 and no setup comes before it.
    const QString a1 = dir.filePath("a1-layout.pdf");
    // One page of 2384 x 1684 points, the ISO A1 size used in the sheet case above.
    ASSERT_TRUE(fakes::writeFixturePdf(a1, {{QSizeF(2384, 1684), "GA-1", "GENERAL ARRANGEMENT"}}));
    startHost();
    // The number of jobs already spooled. Only jobs after these count as this run's.
    const int jobsBefore = fakes::cupsJobs().size();
    settings.printers = {"quillset-office",  "quillset-plotter", "quillset-plotter",
                         "quillset-plotter", "quillset-plotter", "quillset-office"};
    // With this entry at 0.5, the third job in the expected list below is the one asked for with
    // print-scaling none.
    settings.scales[1] = "0.5";
    list.entries = {kSample.toStdString(), a1.toStdString()};
    run();
    ASSERT_TRUE(messages.shown.empty()) << messages.shown.front();

    // Seven jobs: the sample's six sheets, then the one A1 page.
    const QList<PrintedPage> printed = pagesPrintedAfter(jobsBefore, 7);
    const QList<std::pair<QString, QSize>> expected{
        {"quillset-office", kLetterLandscape}, {"quillset-office", kLetterPortrait},
        {"quillset-plotter", k11x17Landscape}, {"quillset-plotter", k11x17Landscape},
        {"quillset-plotter", k11x17Landscape}, {"quillset-office", k11x17Landscape},
        {"quillset-office", QSize(2384, 1684)}};
    EXPECT_EQ(queuesAndSizes(printed), expected);

    // What the scheduler was asked for: the paper by its name, the orientation of the page, and
    // no scaling of a sheet printed to scale.
    const QStringList asked{"na_letter_8.5x11in landscape fit", "na_letter_8.5x11in portrait fit",
                            "na_ledger_11x17in landscape none", "na_ledger_11x17in landscape fit",
                            "na_ledger_11x17in landscape fit",  "na_ledger_11x17in landscape fit",
                            "iso_a1_594x841mm landscape fit"};
    // ASSERT, so the loop cannot index past either list.
    ASSERT_EQ(printed.size(), asked.size());
    for (int i = 0; i < printed.size(); ++i) {
        const QMap<QString, QString> job = fakes::cupsJobAttributes(printed[i].job);
        // The three attributes are joined with spaces into one string, for example
        // "na_letter_8.5x11in landscape fit", to compare with the matching entry of asked.
        EXPECT_EQ(QStringList({job.value("media"), job.value("orientation-requested"),
                               job.value("print-scaling")})
                      .join(' ')
                      .toStdString(),
                  asked[i].toStdString())
            << i;
    }
}

TEST_F(HostAutomationTest, AnInstancesOptionsGoWithEveryJobUnderThePagesOwnPaper)
{
    if (qEnvironmentVariable("QUILLSET_TEST_CUPS_SPOOL").isEmpty()) {
        GTEST_SKIP() << "needs the private CUPS scheduler that ./test.sh starts";
    }
    startHost();
    const int jobsBefore = fakes::cupsJobs().size();
    // The instance keeps A4 paper and monochrome among its options.
    settings.printers.fill("quillset-plotter/mono");
    list.entries = {kSample.toStdString()};
    run();
    ASSERT_TRUE(messages.shown.empty()) << messages.shown.front();

    const QList<PrintedPage> printed = pagesPrintedAfter(jobsBefore, 6);
    ASSERT_EQ(printed.size(), 6);
    // Only the first and third pages are checked. They sit on different papers, which shows that
    // the page's own paper replaces the instance's while the colour mode is kept.
    for (const int i : {0, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(printed[i].queue, "quillset-plotter");
        const QMap<QString, QString> job = fakes::cupsJobAttributes(printed[i].job);
        EXPECT_EQ(job.value("print-color-mode"), "monochrome");
        EXPECT_EQ(job.value("media"), i == 0 ? "na_letter_8.5x11in" : "na_ledger_11x17in");
    }
}

TEST_F(HostAutomationTest, APrintServerGetsEveryJobWithItsPaperWhetherNamedOrForwardedTo)
{
    const QString server = qEnvironmentVariable("QUILLSET_TEST_PRINT_SERVER");
    if (server.isEmpty()) {
        GTEST_SKIP() << "needs the private print server that ./test.sh starts";
    }
    // One ISO A1 sheet, printed on its own paper, turned.
    const QString drawing = dir.filePath("a1-layout.pdf");
    ASSERT_TRUE(
        fakes::writeFixturePdf(drawing, {{QSizeF(2384, 1684), "GA-1", "GENERAL ARRANGEMENT"}}));
    struct Way {
        const char* name;
        QString cupsServer;  // the host's print system
        std::string printer;
    };
    for (const Way& way :
         {Way{"the host's print system is the server", server, "quillset-server-plotter"},
          Way{"a local queue forwards to the server", qEnvironmentVariable("CUPS_SERVER"),
              "quillset-forwarded"}}) {
        SCOPED_TRACE(way.name);
        // The host is restarted for each way because CUPS_SERVER only reaches it through the
        // environment it is started with.
        host.kill();
        // Any other host still on the bus is stopped too, so that obtainHost during the run
        // reaches this newly started one.
        fakes::stopAnyHostOnTheBus();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("CUPS_SERVER", way.cupsServer);
        host.setEnvironment(environment);
        startHost();
        // Job numbers on the server before this way's run. Success is one more job than these.
        const QList<int> before = fakes::cupsJobs(server).keys();
        settings.printers.fill(way.printer);
        list.entries = {drawing.toStdString()};
        run();
        ASSERT_TRUE(messages.shown.empty()) << messages.shown.front();

        QList<int> jobs;
        // Forwarding through a local queue can reach the server after the run returns, so this
        // waits up to 10 s for the new job.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                jobs = fakes::cupsJobs(server).keys();
                return jobs.size() > before.size();
            },
            10000));
        ASSERT_EQ(jobs.size(), before.size() + 1);
        const QMap<QString, QString> job = fakes::cupsJobAttributes(jobs.back(), server);
        EXPECT_EQ(job.value("media"), "iso_a1_594x841mm");
        EXPECT_EQ(job.value("orientation-requested"), "landscape");
    }
}

TEST_F(HostAutomationTest, ImportedDrawingSetsPrintEachPageToTheQueueOfItsSize)
{
    if (qEnvironmentVariable("QUILLSET_TEST_CUPS_SPOOL").isEmpty()) {
        GTEST_SKIP() << "needs the private CUPS scheduler that ./test.sh starts";
    }
    const QString set = dir.filePath("harbour-set.pdf");
    // A multi-page PDF set whose pages, per the expected list below, are on four different papers.
    ASSERT_TRUE(fakes::writeFixturePdf(set, fakes::mixedDrawingSet()));
    const QString site = dir.filePath("site.svg");
    QFile svg(site);
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    // 17 x 11 in gives a 1224 x 792 point page, the same size as the 11 x 17 landscape pages.
    svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="17in" height="11in" )"
              R"(viewBox="0 0 1700 1100"><title>Site plan</title><rect x="50" y="50" )"
              R"(width="1600" height="1000" fill="none" stroke="black" stroke-width="6"/></svg>)");
    svg.close();

    startHost();
    const int jobsBefore = fakes::cupsJobs().size();
    // A and all other sizes to the office printer, B to E to the plotter.
    settings.printers = {"quillset-office",  "quillset-plotter", "quillset-plotter",
                         "quillset-plotter", "quillset-plotter", "quillset-office"};
    list.entries = {set.toStdString(), site.toStdString()};
    run();
    ASSERT_TRUE(messages.shown.empty()) << messages.shown.front();

    // Five jobs: the four pages of the imported set and the one SVG sheet.
    const QList<PrintedPage> printed = pagesPrintedAfter(jobsBefore, 5);
    for (const PrintedPage& page : printed) {
        // Vectors, never a picture of the page.
        QProcess images;
        // pdfimages -list prints two header lines and then one line per image. A count of two
        // newlines therefore means the page holds no images.
        images.start("pdfimages", {"-list", page.file});
        ASSERT_TRUE(images.waitForFinished(30000));
        // Each check waits up to 30 s for pdfimages, and a timeout stops the test at the ASSERT
        // above.
        EXPECT_EQ(images.readAllStandardOutput().count('\n'), 2) << page.file.toStdString();
    }
    const QList<std::pair<QString, QSize>> expected{
        {"quillset-office", kLetterPortrait},    // A-101, ANSI A portrait
        {"quillset-plotter", k11x17Landscape},   // A-102, ANSI B
        {"quillset-plotter", k11x17Landscape},   // S-201, ANSI D
        {"quillset-office", k11x17Landscape},    // D-1, ISO A1: all other sizes
        {"quillset-plotter", k11x17Landscape}};  // the SVG sheet, ANSI B
    EXPECT_EQ(queuesAndSizes(printed), expected);
    // Five GetProperties calls, one for each imported page that was printed.
    EXPECT_EQ(traced({"GetProperties"}).size(), 5);
}

}  // namespace
}  // namespace quillset
