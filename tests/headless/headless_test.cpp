// SPDX-License-Identifier: Apache-2.0
// quillset --print end to end: the real program, without a display, against a real orvanta-host
// on the private bus, printing to PDF and to the private CUPS scheduler's queues.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "headless_fixture.h"
#include "support/drawing_set_fixtures.h"
#include "support/host_process.h"
#include "support/pdf_pages.h"

namespace quillset {
namespace {

const QString kExamples = QStringLiteral(QUILLSET_EXAMPLES_DIR);

TEST_F(HeadlessPrint, FilesAndFoldersMixedWithRecursionPrintInTheirOrder)
{
    startHost();
    const QString tree = dir.filePath("tree");
    ASSERT_TRUE(QDir().mkpath(tree + "/sub"));
    ASSERT_TRUE(QFile::copy(kExamples + "/mounting-bracket.DRW", tree + "/b.drw"));
    ASSERT_TRUE(QFile::copy(kExamples + "/mounting-bracket.DRW", tree + "/A.orvdrw"));
    ASSERT_TRUE(QFile::copy(kExamples + "/mounting-bracket.DRW", tree + "/sub/c.DRW"));
    QFile(tree + "/notes.txt").open(QIODevice::WriteOnly);

    EXPECT_EQ(print({kExamples + "/gear-part.orvdrw", "-r", tree, "--report", reportPath(),
                     kExamples + "/gear-part.orvdrw"}),
              0)
        << errors.toStdString();
    QStringList paths;
    for (const QJsonObject& line : report()) {
        paths << line.value("path").toString() + " " + line.value("outcome").toString();
    }
    EXPECT_EQ(paths, (QStringList{kExamples + "/gear-part.orvdrw not-a-drawing",
                                  tree + "/A.orvdrw printed", tree + "/b.drw printed",
                                  tree + "/sub/c.DRW printed",
                                  kExamples + "/gear-part.orvdrw not-a-drawing"}));
    EXPECT_EQ(printedPages().size(), 3);
    EXPECT_TRUE(errors.contains("\n5 files: 3 printed, 2 not drawings, 0 failed\n"))
        << errors.toStdString();
}

TEST_F(HeadlessPrint, WhatADrawingLeavesOutIsSaidOnTheConsoleAndInTheReport)
{
    startHost();
    // A line and two kinds the host does not draw.
    const QString site =
        writeFile("site.dxf",
                  "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n50\n"
                  "0\nMULTILEADER\n8\n0\n0\nMULTILEADER\n8\n0\n0\n3DSOLID\n8\n0\n"
                  "0\nENDSEC\n0\nEOF\n");
    EXPECT_EQ(print({"--printer", "all=PDF", "--report", reportPath(), site}), 0)
        << errors.toStdString();
    const QString told = "sheet Model: 1 3DSOLID left out; sheet Model: 2 MULTILEADER left out";
    EXPECT_TRUE(errors.contains(site + ": printed (1 sheet) with warnings: " + told))
        << errors.toStdString();
    ASSERT_EQ(report().size(), 1);
    EXPECT_EQ(report().front().value("outcome"), "printed");
    EXPECT_EQ(
        report().front().value("warnings").toArray(),
        (QJsonArray{"sheet Model: 1 3DSOLID left out", "sheet Model: 2 MULTILEADER left out"}));
}

TEST_F(HeadlessPrint, TextFromADrawingReachesTheConsoleWithoutControlCharacters)
{
    startHost();
    // A sheet whose name would clear the screen and retitle the terminal, and whose texts are
    // too many to print, so that its name is said on the console.
    const QString evil = dir.filePath("evil.drw");
    QFile file(evil);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"format": "orvanta-drawing", "version": 1, "sheets": [{"name": )"
               R"("[2J]0;ownedEvil", "paperSize": 1, "items": [{"text": [1, 1, ")" +
               QByteArray(200001, 'w') + R"("]}]}]})");
    file.close();
    EXPECT_EQ(print({"--printer", "all=PDF", "--report", reportPath(), evil}), 1);
    EXPECT_FALSE(errors.contains(QChar(0x1b)) || errors.contains(QChar(0x07)) ||
                 errors.contains(QChar(0x9b)))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains("sheet ?[2J?]0;owned??Evil: ")) << errors.toStdString();
    // The report keeps the name as it is, for JSON escapes it.
    EXPECT_TRUE(report().value(0).value("reason").toString().startsWith(
        QString::fromUtf8("sheet \x1b[2J\x1b]0;owned\x07\xc2\x9b"
                          "Evil")));
}

TEST_F(HeadlessPrint, ASetThatFailsAsTheRunClosesKeepsOtherDrawingsSetsOffItsLine)
{
    // Every renderer crashes binding the second drawing's set, as often as it is asked.
    QProcessEnvironment hostEnvironment = QProcessEnvironment::systemEnvironment();
    hostEnvironment.insert("ORVANTA_TEST_RENDERER_FAULT", "crash:second.drw");
    host.setEnvironment(hostEnvironment);
    startHost();
    const QString first = dir.filePath("first.drw");
    const QString second = dir.filePath("second.drw");
    ASSERT_TRUE(QFile::copy(kExamples + "/mounting-bracket.DRW", first));
    ASSERT_TRUE(QFile::copy(kExamples + "/mounting-bracket.DRW", second));
    EXPECT_EQ(print({"--printer", "all=PDF Set", "--report", reportPath(), first, second}), 1)
        << errors.toStdString();
    QStringList lines;
    for (const QJsonObject& line : report()) {
        QStringList files;
        for (const QJsonValue& file : line.value("files").toArray()) {
            files << QFileInfo(file.toString()).fileName();
        }
        lines << QFileInfo(line.value("path").toString()).fileName() + " " +
                     line.value("outcome").toString() + " [" + files.join(", ") + "]";
    }
    // The first drawing's set was written as the run closed: it is named on the closing line,
    // not on the line of the drawing whose set failed.
    EXPECT_EQ(lines, (QStringList{"first.drw printed []", "second.drw printed []",
                                  "second.drw print-failed []", " pdf-sets [first.pdf]"}));
}

TEST_F(HeadlessPrint, BrokenMissingAndNonDrawingFilesAreReportedAndFailTheRun)
{
    startHost();
    const QString broken = QUILLSET_TEST_DATA_DIR "/broken/duplicate-names.drw";
    const QString missing = dir.filePath("missing.drw");
    EXPECT_EQ(print({"-q", "--report", reportPath(), kExamples + "/mounting-bracket.DRW", broken,
                     kExamples + "/gear-part.orvdrw", missing}),
              1);
    const QList<QJsonObject> lines = report();
    ASSERT_EQ(lines.size(), 4);
    const QJsonObject expected[] = {
        {{"path", kExamples + "/mounting-bracket.DRW"},
         {"outcome", "printed"},
         {"sheets", 1},
         {"reason", ""},
         {"files", QJsonArray{pdfDir() + "/0001-mounting-bracket.DRW-Bracket.pdf"}},
         {"warnings", QJsonArray{}}},
        {{"path", broken},
         {"outcome", "load-failed"},
         {"sheets", 0},
         {"reason", "two sheets are named \"S\""},
         {"files", QJsonArray{}},
         {"warnings", QJsonArray{}}},
        {{"path", kExamples + "/gear-part.orvdrw"},
         {"outcome", "not-a-drawing"},
         {"sheets", 0},
         {"reason", ""},
         {"files", QJsonArray{}},
         {"warnings", QJsonArray{}}},
        {{"path", missing},
         {"outcome", "load-failed"},
         {"sheets", 0},
         {"reason", "no such file"},
         {"files", QJsonArray{}},
         {"warnings", QJsonArray{}}},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i], expected[i]) << i;
    }
    // Quiet: only the failures, the summary of failed files, and the closing line.
    EXPECT_FALSE(errors.contains("mounting-bracket.DRW: printed")) << errors.toStdString();
    EXPECT_TRUE(errors.contains(broken + ": could not be loaded: two sheets are named \"S\""));
    EXPECT_TRUE(errors.contains("\n4 files: 1 printed, 1 not a drawing, 2 failed\n"))
        << errors.toStdString();
}

TEST_F(HeadlessPrint, OverridesSendEachSizeToItsQueueAtItsScale)
{
    if (qEnvironmentVariable("QUILLSET_TEST_CUPS_SPOOL").isEmpty()) {
        GTEST_SKIP() << "needs the private CUPS scheduler that ./test.sh starts";
    }
    startHost();
    EXPECT_EQ(print({"--printer", "A=quillset-office", "--printer=B=quillset-plotter", "--scale",
                     "B=0.5", "--printer", "D=quillset-plotter", "--printer", "E=quillset-plotter",
                     kExamples + "/harbour-offices.orvdrw"}),
              0)
        << errors.toStdString();
    // A-size sheets went to the office queue and B to the plotter at half size; sizes without
    // an override kept the stored PDF printer.
    const QStringList printers = traced("ActivePrinter");
    EXPECT_TRUE(printers.contains("[\"quillset-office\"]"));
    EXPECT_TRUE(printers.contains("[\"quillset-plotter\"]"));
    const QStringList prints = traced("PrintOut2");
    ASSERT_EQ(prints.size(), 6);
    EXPECT_EQ(prints[2], "[3,3,1,false,\"\",0.5,false,\"\"]");  // the B-size Floor Plan
    EXPECT_EQ(prints[0], "[1,1,1,false,\"\",0,false,\"\"]");
    // The stored settings were read, never written.
    QFile config(dir.filePath("config/Quillset/Quillset.conf"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_FALSE(config.readAll().contains("quillset-office"));
}

TEST_F(HeadlessPrint, AnUnknownPrinterEndsTheRunBeforeTheFirstFileAndNamesThoseThereAre)
{
    startHost();
    EXPECT_EQ(print({"--printer", "all=PDF Sett", "--printer", "D=Quillset-Office",
                     kExamples + "/mounting-bracket.DRW"}),
              2);
    const bool cups = !qEnvironmentVariable("QUILLSET_TEST_CUPS_SPOOL").isEmpty();
    const QStringList lines = errors.split('\n');
    ASSERT_EQ(lines.size(), 4) << errors.toStdString();
    EXPECT_EQ(lines[0], "quillset: No printer is named \"PDF Sett\"; did you mean \"PDF Set\"?");
    EXPECT_EQ(lines[1], cups ? "No printer is named \"Quillset-Office\"; did you mean "
                               "\"quillset-office\"?"
                             : "No printer is named \"Quillset-Office\"");
    EXPECT_TRUE(lines[2].startsWith("The printers are: PDF, PDF Set")) << errors.toStdString();
    if (cups) {
        EXPECT_TRUE(lines[2].contains(", quillset-plotter, quillset-plotter/mono"));
    }
    EXPECT_TRUE(traced("OpenDocSilent").isEmpty());
    EXPECT_TRUE(printedPages().isEmpty());
}

TEST_F(HeadlessPrint, APrintSystemThatNeverAnswersLeavesTheNamesToTheHostAndTheRunEnds)
{
    // A scheduler's socket that takes connections and never answers them.
    const QString socketPath = dir.filePath("silent.sock");
    const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(socketPath).constData(),
                 sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 16), 0);
    const auto closeSilent = qScopeGuard([silent] { ::close(silent); });
    QProcessEnvironment env = environment();
    env.insert("CUPS_SERVER", socketPath);
    host.setEnvironment(env);
    startHost();

    // The host's own printers need no print system at all.
    start({"--print", "--printer", "all=PDF", kExamples + "/mounting-bracket.DRW"}, env);
    EXPECT_EQ(finish(), 0) << errors.toStdString();
    // Another printer's name cannot be checked: the run says so, and the host, asking with its
    // own limits, refuses the page with the reason.
    start({"--print", "--printer", "all=quillset-office", kExamples + "/mounting-bracket.DRW"},
          env);
    EXPECT_EQ(finish(), 1) << errors.toStdString();
    EXPECT_TRUE(
        errors.contains("the print system did not answer in time; the printers named "
                        "are not checked before the run"))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains("the print system (CUPS) did not answer within 5 s"))
        << errors.toStdString();
}

TEST_F(HeadlessPrint, AHostThatCannotStartOrNoBusAtAllExitsThree)
{
    QProcessEnvironment noHost = environment();
    noHost.insert("ORVANTA_HOST", "/bin/false");
    start({"--print", kExamples + "/mounting-bracket.DRW"}, noHost);
    EXPECT_EQ(finish(), 3);
    EXPECT_TRUE(errors.contains("Error! Orvanta not running!")) << errors.toStdString();
    // Nothing was interrupted: the file was never reached because there was no host.
    EXPECT_TRUE(errors.endsWith("1 not printed (Orvanta not running)\n")) << errors.toStdString();

    QProcessEnvironment noBus = environment();
    noBus.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus"));
    start({"--print", kExamples + "/mounting-bracket.DRW"}, noBus);
    EXPECT_EQ(finish(), 3);
    EXPECT_TRUE(errors.contains("Error! Orvanta not running!")) << errors.toStdString();
}

// The processes whose environment holds this entry.
QList<int> processesWith(const QByteArray& entry)
{
    QList<int> pids;
    for (const QString& name : QDir("/proc").entryList(QDir::Dirs)) {
        bool isPid = false;
        const int pid = name.toInt(&isPid);
        QFile environ("/proc/" + name + "/environ");
        if (isPid && environ.open(QIODevice::ReadOnly) &&
            environ.readAll().split('\0').contains(entry)) {
            pids << pid;
        }
    }
    return pids;
}

TEST_F(HeadlessPrint, WithoutASessionBusTheRunBringsItsOwnAndSaysOnlyWhatItPrinted)
{
    // As from cron: no session bus, no runtime folder, no display.
    QProcessEnvironment cron = environment();
    cron.remove("DBUS_SESSION_BUS_ADDRESS");
    cron.remove("XDG_RUNTIME_DIR");
    const QByteArray marker = "QUILLSET_TEST_RUN=" + QFile::encodeName(dir.path());
    cron.insert("QUILLSET_TEST_RUN", dir.path());
    start({"--print", "--printer", "all=PDF", "--scale", "all=fit", "--",
           kExamples + "/mounting-bracket.DRW"},
          cron);
    EXPECT_EQ(finish(), 0) << errors.toStdString();
    EXPECT_EQ(errors, "[1/1] " + kExamples +
                          "/mounting-bracket.DRW: printed (1 sheet)\n"
                          "1 file: 1 printed, 0 not drawings, 0 failed\n"
                          "1 sheet printed; the PDF printers write to " +
                          pdfDir() + "\n");
    EXPECT_EQ(printedPages().size(), 1);
    // The bus and the host it started are taken down with the run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return processesWith(marker).isEmpty(); }, 30000))
        << processesWith(marker).size() << " processes of the run are left";
}

TEST_F(HeadlessPrint, AnInterruptFinishesTheFileClosesItsDocumentsAndExits130)
{
    startHost();
    QStringList files;
    for (int i = 0; i < 40; ++i) {
        files << kExamples + "/harbour-offices.orvdrw";
    }
    const qsizetype printed = interruptedSetRun({}, files);
    ASSERT_GE(printed, 0);

    // A line a file, and last the PDF sets the printed drawings wrote as they were closed;
    // the files not reached wrote nothing.
    const QList<QJsonObject> lines = report();
    EXPECT_EQ(lines[39].value("outcome"), "interrupted");
    for (const QJsonObject& line : lines.mid(0, 40)) {
        if (line.value("outcome") == "interrupted") {
            EXPECT_TRUE(line.value("files").toArray().isEmpty());
        }
    }
    EXPECT_EQ(lines.back().value("files").toArray().size(), printed);
    // Every document the run opened was closed again.
    EXPECT_EQ(traced("QuitDoc").size(), printed);
    EXPECT_TRUE(errors.contains(QString("40 files: %1 printed").arg(printed)));
}

TEST_F(HeadlessPrint, AFileNamedLikeAnOptionNeverOverwritesADrawing)
{
    startHost();
    const QString important = dir.filePath("important.orvdrw");
    const QString optionNamed = dir.filePath("--report=important.orvdrw");
    ASSERT_TRUE(QFile::copy(kExamples + "/mounting-bracket.DRW", important));
    ASSERT_TRUE(QFile::copy(kExamples + "/mounting-bracket.DRW", optionNamed));
    QFile original(important);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();

    // What `cd dir && quillset --print *.orvdrw` hands over: the first name reads as an option.
    quillset.setWorkingDirectory(dir.path());
    EXPECT_EQ(print({"--report=important.orvdrw", "important.orvdrw"}), 2);
    EXPECT_TRUE(errors.contains("is not a report of Quillset's")) << errors.toStdString();
    original.seek(0);
    EXPECT_EQ(original.readAll(), before);
    EXPECT_TRUE(printedPages().isEmpty());

    // After --, every argument is a path.
    EXPECT_EQ(print({"--", "--report=important.orvdrw", "important.orvdrw"}), 0)
        << errors.toStdString();
    EXPECT_EQ(printedPages().size(), 2);
}

int runInShell(const QString& script, const QProcessEnvironment& env);

TEST_F(HeadlessPrint, WhatTheWalkLeavesOutIsReportedAndLoopsAreWalkedOnce)
{
    startHost();
    const QString tree = dir.filePath("tree");
    ASSERT_TRUE(QDir().mkpath(tree + "/sub"));
    ASSERT_TRUE(QFile::copy(kExamples + "/mounting-bracket.DRW", tree + "/a.drw"));
    // A link back to the folder itself, and two that point at each other's parents.
    ASSERT_TRUE(QFile::link(tree, tree + "/again"));
    ASSERT_TRUE(QFile::link(tree, tree + "/sub/up"));
    const QByteArray latin1 = QFile::encodeName(tree) + "/caf\xe9.drw";
    const int undecodable = ::open(latin1.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(undecodable, 0);
    ::close(undecodable);
    const bool root = ::geteuid() == 0;
    if (!root) {
        ASSERT_TRUE(QDir().mkpath(tree + "/locked"));
        ::chmod(QFile::encodeName(tree + "/locked").constData(), 0);
    }

    EXPECT_EQ(print({"-r", "--report", reportPath(), "--", tree}), 1) << errors.toStdString();
    EXPECT_EQ(printedPages().size(), 1) << "the one drawing is printed once";
    QStringList leftOut;
    for (const QJsonObject& line : report()) {
        if (line.value("outcome") == "left-out") {
            leftOut << line.value("path").toString() + ": " + line.value("reason").toString();
        }
    }
    QStringList expected{tree +
                         ": 1 drawing whose names are not UTF-8 text, which cannot be "
                         "handed to Orvanta"};
    if (!root) {
        expected << tree + "/locked: Permission denied";
        ::chmod(QFile::encodeName(tree + "/locked").constData(), 0755);
    } else {
        std::printf("running as root: the unreadable folder is not tried\n");
    }
    EXPECT_EQ(leftOut, expected);
    EXPECT_TRUE(errors.contains("1 file: 1 printed, 0 not drawings, 0 failed, " +
                                QString::number(expected.size()) + " left out\n"))
        << errors.toStdString();

    // Named on the command line, such a file is left out for the same reason, not missed.
    EXPECT_EQ(
        runInShell(QString("'%1' --print -q --report '%2' -- '%3/a.drw' '%3/caf'$'\\xe9''.drw'")
                       .arg(QString(QUILLSET_PATH), reportPath(), tree),
                   environment()),
        1);
    QStringList outcomes;
    for (const QJsonObject& line : report()) {
        outcomes << line.value("outcome").toString() + ": " + line.value("reason").toString();
    }
    EXPECT_EQ(outcomes, (QStringList{"left-out: its name is not UTF-8 text, which cannot be "
                                     "handed to Orvanta",
                                     "printed: "}));
}

TEST_F(HeadlessPrint, ADrawingWithMoreSheetsThanCanBePrintedIsRefusedWhenOpened)
{
    startHost();
    QJsonArray sheets;
    for (int i = 0; i < 40000; ++i) {
        sheets.append(QJsonObject{{"name", QString::number(i)}, {"paperSize", 1}});
    }
    QFile file(dir.filePath("huge.drw"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(
                   QJsonObject{{"format", "orvanta-drawing"}, {"version", 1}, {"sheets", sheets}})
                   .toJson(QJsonDocument::Compact));
    file.close();
    EXPECT_EQ(print({"--", file.fileName()}), 1);
    EXPECT_TRUE(
        errors.contains("the drawing has 40000 sheets, more than the 32767 that can be "
                        "printed"))
        << errors.toStdString();
    EXPECT_TRUE(printedPages().isEmpty());
}

// Runs quillset through the shell, so that its streams can be closed or piped.
int runInShell(const QString& script, const QProcessEnvironment& env)
{
    QProcess shell;
    shell.setProcessEnvironment(env);
    shell.start("/bin/bash", {"-c", script});
    EXPECT_TRUE(shell.waitForFinished(120000));
    return shell.exitCode();
}

TEST_F(HeadlessPrint, ClosedStreamsAndABrokenPipeLoseNothing)
{
    startHost();
    const QString program = QUILLSET_PATH;
    const QString bracket = kExamples + "/mounting-bracket.DRW";

    // Standard output and error closed: the report gets JSON lines only.
    EXPECT_EQ(runInShell(QString("'%1' --print --report '%2' -- '%3' >&- 2>&-")
                             .arg(program, reportPath(), bracket),
                         environment()),
              0);
    ASSERT_EQ(report().size(), 1);
    EXPECT_EQ(report().front().value("outcome"), "printed");

    // A console whose reader leaves after one line ends the run as an interrupt does.
    QStringList files;
    for (int i = 0; i < 40; ++i) {
        files << "'" + bracket + "'";
    }
    EXPECT_EQ(runInShell(QString("'%1' --print --report '%2' -- %3 2>&1 | head -1 >/dev/null; "
                                 "exit ${PIPESTATUS[0]}")
                             .arg(program, reportPath(), files.join(' ')),
                         environment()),
              130);
    const QList<QJsonObject> lines = report();
    ASSERT_EQ(lines.size(), 40);
    const qsizetype printed = reportedAs("printed");
    EXPECT_GE(printed, 1);
    EXPECT_EQ(lines.back().value("outcome"), "interrupted");
    EXPECT_EQ(traced("QuitDoc").size(), printed + 1) << "every document opened was closed";
}

TEST_F(HeadlessPrint, ThousandsOfOpenPdfDocumentsHoldNoFileAndAllPrint)
{
    // Every document stays open until the run ends; none may hold a descriptor meanwhile, or a
    // low limit would refuse files late in the run.
    const QString set = dir.filePath("set");
    ASSERT_TRUE(QDir().mkpath(set));
    for (int i = 0; i < 1200; ++i) {
        ASSERT_TRUE(fakes::writeFixturePdf(QString("%1/%2.pdf").arg(set).arg(i, 4, 10, QChar('0')),
                                           {{{612, 792}, QString(), "PLAN", 0}}));
    }
    EXPECT_EQ(runInShell(QString("ulimit -n 256 && '%1' --print -q --report '%2' -- '%3'/*.pdf")
                             .arg(QString(QUILLSET_PATH), reportPath(), set),
                         environment()),
              0);
    const QList<QJsonObject> lines = report();
    ASSERT_EQ(lines.size(), 1200);
    for (const QJsonObject& line : lines) {
        ASSERT_EQ(line.value("outcome"), "printed")
            << line.value("reason").toString().toStdString();
    }
    EXPECT_EQ(printedPages().size(), 1200);
}

TEST_F(HeadlessPrint, AReportFifoWithoutAReaderIsRefusedAtOnce)
{
    const QString fifo = dir.filePath("report.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(print({"--report", fifo, "--", kExamples + "/mounting-bracket.DRW"}), 2);
    EXPECT_TRUE(errors.contains("it is a FIFO that nobody reads")) << errors.toStdString();
}

TEST_F(HeadlessPrint, ARunsPdfFolderHoldsThroughARunningHostAndIsSaid)
{
    // A host already runs, writing to its own folder, as one the window started would.
    startHost();
    const QString mine = dir.filePath("mine");
    EXPECT_EQ(print({"--printer", "all=PDF", "--pdf-dir", mine, "--report", reportPath(), "--",
                     kExamples + "/mounting-bracket.DRW"}),
              0)
        << errors.toStdString();
    // The report names the file each page went into.
    ASSERT_EQ(report().size(), 1);
    EXPECT_EQ(report().front().value("files").toArray(),
              QJsonArray{mine + "/0001-mounting-bracket.DRW-Bracket.pdf"});
    EXPECT_EQ(QDir(mine).entryList(QDir::Files),
              QStringList{"0001-mounting-bracket.DRW-Bracket.pdf"});
    EXPECT_TRUE(printedPages().isEmpty());
    EXPECT_TRUE(errors.endsWith("1 sheet printed; the PDF printers write to " + mine + "\n"))
        << errors.toStdString();

    // The next run, without the option, writes where the host does, and says so; a PDF set,
    // written as its drawing closes, is named in a line of its own.
    EXPECT_EQ(print({"--printer", "all=PDF Set", "--report", reportPath(), "--",
                     kExamples + "/mounting-bracket.DRW"}),
              0);
    EXPECT_EQ(printedPages(), QStringList{"mounting-bracket.pdf"});
    EXPECT_TRUE(errors.endsWith("the PDF printers write to " + pdfDir() + "\n"))
        << errors.toStdString();
    ASSERT_EQ(report().size(), 2);
    EXPECT_EQ(report().back().value("outcome"), "pdf-sets");
    EXPECT_EQ(report().back().value("files").toArray(),
              QJsonArray{pdfDir() + "/mounting-bracket.pdf"});

    // Again: the set is named beside the one there, or replaces it, as the run chooses; a
    // folder of the set's name is never replaced.
    const auto printSet = [&](const QStringList& choice) {
        return print(QStringList{"--printer", "all=PDF Set"} + choice +
                     QStringList{"--", kExamples + "/mounting-bracket.DRW"});
    };
    EXPECT_EQ(printSet({}), 0);
    EXPECT_EQ(printedPages(), (QStringList{"mounting-bracket (2).pdf", "mounting-bracket.pdf"}));
    QFile::resize(QDir(pdfDir()).filePath("mounting-bracket.pdf"), 0);
    EXPECT_EQ(printSet({"--existing-pdf", "replace"}), 0) << errors.toStdString();
    EXPECT_EQ(printedPages(), (QStringList{"mounting-bracket (2).pdf", "mounting-bracket.pdf"}));
    EXPECT_EQ(fakes::pdfPageSizes(QDir(pdfDir()).filePath("mounting-bracket.pdf")).size(), 1);
    EXPECT_EQ(printSet({"--existing-pdf=keep"}), 0);
    EXPECT_TRUE(printedPages().contains("mounting-bracket (3).pdf"));
    ASSERT_TRUE(QDir(pdfDir()).mkdir("folder-set.pdf"));
    const QString renamed = dir.filePath("folder-set.DRW");
    ASSERT_TRUE(QFile::copy(kExamples + "/mounting-bracket.DRW", renamed));
    EXPECT_EQ(print({"--printer", "all=PDF Set", "--existing-pdf", "replace", "--", renamed}), 0)
        << errors.toStdString();
    EXPECT_TRUE(QFileInfo(QDir(pdfDir()).filePath("folder-set.pdf")).isDir());
    EXPECT_TRUE(printedPages().contains("folder-set (2).pdf"))
        << printedPages().join(' ').toStdString();
}

TEST_F(HeadlessPrint, AScaleWrittenAsADrawingsRatioIsItsQuotient)
{
    startHost();
    EXPECT_EQ(print({"--printer", "all=PDF", "--scale", "all=1:50", "--scale", "D=2:1", "--",
                     kExamples + "/harbour-offices.orvdrw"}),
              0)
        << errors.toStdString();
    const QStringList prints = traced("PrintOut2");
    ASSERT_EQ(prints.size(), 6);
    EXPECT_EQ(prints[0], "[1,1,1,false,\"\",0.02,false,\"\"]");
    EXPECT_TRUE(prints.contains("[4,4,1,false,\"\",2,false,\"\"]"))
        << prints.join(' ').toStdString();
}

TEST_F(HeadlessPrint, APaperForASizeIsSetOnTheDocumentByItsSize)
{
    startHost();
    EXPECT_EQ(print({"--printer", "all=PDF", "--paper", "all=own", "--paper", "B=a1", "--",
                     kExamples + "/harbour-offices.orvdrw"}),
              0)
        << errors.toStdString();
    const QStringList setups = traced("PrintSetup");
    // The B-size floor plan on ISO A1, in tenths of a millimetre; every other sheet on its own.
    EXPECT_TRUE(setups.contains("[2,5940]")) << setups.join(' ').toStdString();
    EXPECT_TRUE(setups.contains("[3,8410]"));
    EXPECT_TRUE(setups.contains("[0,256]"));
    EXPECT_EQ(setups.count("[0,0]"), 5);
    EXPECT_FALSE(setups.contains("[0,1]"));
}

// A drawing that names no unit is read in the unit --units names, else in the one it suggests:
// an outline 20 by 45 units wide is larger than any inch sheet, so millimetres.
TEST_F(HeadlessPrint, UnitsForDrawingsThatNameNoneAreChosenForTheRun)
{
    startHost();
    const QString drawing =
        writeFile("unitless.dxf",
                  "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n"
                  "10\n20\n20\n0\n10\n20\n20\n45\n10\n0\n20\n45\n0\nENDSEC\n0\nEOF\n");
    // Points of a page that is the sheet with 5 mm around the drawing, however it stands.
    const auto pagePt = [](double widthMm, double heightMm) {
        return QSize(qRound(widthMm / 25.4 * 72), qRound(heightMm / 25.4 * 72));
    };
    const struct {
        QStringList units;
        QSize page;
    } cases[] = {
        {{}, pagePt(30, 55)},
        {{"--units", "inch"}, pagePt(20 * 25.4 + 10, 45 * 25.4 + 10)},
        {{"--units=mm"}, pagePt(30, 55)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units.join(' ').toStdString());
        for (const QString& page : printedPages()) {
            QFile::remove(QDir(pdfDir()).filePath(page));
        }
        EXPECT_EQ(print(QStringList{"--printer", "all=PDF", "--paper", "all=own"} + c.units +
                        QStringList{"--", drawing}),
                  0)
            << errors.toStdString();
        ASSERT_EQ(printedPages().size(), 1);
        const QSize page =
            fakes::pdfPageSizes(QDir(pdfDir()).filePath(printedPages().front())).value(0);
        EXPECT_LE(std::abs(page.width() - c.page.width()), 1) << page.width();
        EXPECT_LE(std::abs(page.height() - c.page.height()), 1) << page.height();
    }
}

// A dry run opens every drawing and says what each sheet would print with, printing nothing.
TEST_F(HeadlessPrint, ADryRunListsEverySheetsSetupAndPrintsNothing)
{
    startHost();
    EXPECT_EQ(print({"--dry-run", "--printer", "all=PDF", "--paper", "D=own", "--scale", "B=1:50",
                     "--report", reportPath(), "--", kExamples + "/harbour-offices.orvdrw"}),
              0)
        << errors.toStdString();
    EXPECT_TRUE(printedPages().isEmpty());
    EXPECT_TRUE(traced("PrintOut2").isEmpty());
    EXPECT_TRUE(errors.contains(
        "    Floor Plan: B-Size Sheets, PDF, paper 11 x 17, landscape, scale 0.02\n"))
        << errors.toStdString();
    EXPECT_TRUE(
        errors.contains("    Elevations: D-Size Sheets, PDF, paper its own size, as the sheet "
                        "stands, scale fit\n"));
    EXPECT_TRUE(errors.endsWith("6 sheets would print; nothing was printed\n"));
    ASSERT_EQ(report().size(), 1);
    EXPECT_EQ(report().front().value("outcome"), "planned");
    const QJsonArray plan = report().front().value("plan").toArray();
    ASSERT_EQ(plan.size(), 6);
    EXPECT_EQ(plan[0].toObject().value("sheet"), "Cover");
    EXPECT_EQ(plan[0].toObject().value("paper"), "Letter");
}

// --sheets prints only the sheets its names or globs match, in any case, and says which it
// left out.
TEST_F(HeadlessPrint, OnlyTheSheetsNamedPrintAndTheRestAreSaid)
{
    startHost();
    EXPECT_EQ(print({"--printer", "all=PDF", "--sheets", "*plan", "--sheets", "NOTES", "--report",
                     reportPath(), "--", kExamples + "/harbour-offices.orvdrw"}),
              0)
        << errors.toStdString();
    EXPECT_EQ(printedPages().size(), 3);
    EXPECT_TRUE(errors.contains("printed (3 sheets; 3 left out)")) << errors.toStdString();
    ASSERT_EQ(report().size(), 1);
    EXPECT_EQ(report().front().value("sheets-left-out").toArray(),
              (QJsonArray{"Cover", "Elevations", "Door Schedule"}));
}

// --list prints the drawings a print list file names, beside it or by their full paths; one
// no longer there is reported, not dropped.
TEST_F(HeadlessPrint, APrintListFilesDrawingsPrintAndOneGoneIsReported)
{
    startHost();
    QFile::copy(kExamples + "/mounting-bracket.DRW", dir.filePath("bracket.DRW"));
    const QString list = writeFile("office.qslist", "# this week\nbracket.DRW\n\ngone.dxf\n");
    EXPECT_EQ(print({"--printer", "all=PDF", "--report", reportPath(), "--list", list}), 1)
        << errors.toStdString();
    ASSERT_EQ(report().size(), 2);
    EXPECT_EQ(report()[0].value("outcome"), "printed");
    EXPECT_EQ(report()[0].value("path"), dir.filePath("bracket.DRW"));
    EXPECT_EQ(report()[1].value("path"), dir.filePath("gone.dxf"));
    EXPECT_EQ(report()[1].value("outcome"), "load-failed");
}

// A --list file that gives no paths ends the run before anything prints, saying why.
TEST_F(HeadlessPrint, APrintListFileThatGivesNoPathsIsAUsageError)
{
    const QString large = writeFile("large.qslist", "bracket.DRW\n");
    QFile(large).resize(65 * 1024 * 1024);  // sparse: nothing is written
    const struct {
        QString list;
        QString said;
    } cases[] = {
        {dir.filePath("missing.qslist"), "cannot be read: No such file or directory"},
        {writeFile("latin1.qslist", "pl\xe4ne.dxf\n"), "is not UTF-8 text"},
        {large, "is larger than a print list may be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        EXPECT_EQ(print({"--printer", "all=PDF", "--list", c.list}), 2);
        EXPECT_TRUE(errors.contains("--list " + c.list + ": " + c.said)) << errors.toStdString();
        EXPECT_TRUE(printedPages().isEmpty());
    }
}

// --stamp puts a line with the page's own file, sheet and scale in a corner of every page.
TEST_F(HeadlessPrint, EveryPageCarriesTheRunsPlotStamp)
{
    startHost();
    EXPECT_EQ(print({"--printer", "all=PDF", "--scale", "all=1:50", "--stamp",
                     "{file} | {sheet} | {scale} | {printer}", "--",
                     kExamples + "/mounting-bracket.DRW"}),
              0)
        << errors.toStdString();
    ASSERT_EQ(printedPages().size(), 1);
    QProcess pdftotext;
    pdftotext.start("pdftotext", {QDir(pdfDir()).filePath(printedPages().front()), "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString words = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(words.contains("mounting-bracket.DRW | Bracket | 0.02 | PDF"))
        << words.toStdString();
}

TEST_F(HeadlessPrint, TheWindowSaysAtTheDoorWhatItCannotDo)
{
    // No display: said in words, with the way that needs none, instead of Qt's abort.
    start({kExamples + "/mounting-bracket.DRW"}, environment());
    EXPECT_EQ(finish(), 2);
    EXPECT_TRUE(
        errors.contains("there is no display to open the window on; 'quillset --print "
                        "FILE...' prints without one"))
        << errors.toStdString();

    // A mistyped option is refused before any window opens, not put in the print list.
    QProcessEnvironment offscreen = environment();
    offscreen.insert("QT_QPA_PLATFORM", "offscreen");
    start({"--prnt", "--", kExamples + "/mounting-bracket.DRW"}, offscreen);
    EXPECT_EQ(finish(), 2);
    EXPECT_TRUE(errors.contains("unknown option --prnt")) << errors.toStdString();
}

TEST_F(HeadlessPrint, UsageErrorsNameTheirCauseAndExitTwo)
{
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{}, "--print needs at least one file or folder"},
        {{"--scale", "B=x", "a.drw"}, "--scale B=x: the scale must be"},
        {{"--units", "feet", "a.drw"}, "--units feet: the units must be mm, inch or drawing"},
        {{"--sheets", "", "a.drw"}, "--sheets needs a sheet name or pattern"},
        {{"--list", "/nonexistent/office.qslist"},
         "--list /nonexistent/office.qslist: cannot be read"},
        {{"--copies", "0", "a.drw"},
         "--copies 0: the number of copies must be a whole number from 1 to 999"},
        {{"--copies", "1e300", "a.drw"},
         "--copies 1e300: the number of copies must be a whole number from 1 to 999"},
        {{"--existing-pdf", "overwrite", "a.drw"},
         "--existing-pdf overwrite: the choice must be keep or replace"},
        {{"--scale", "B=-1", "a.drw"}, "--scale B=-1: the scale must be"},
        {{"--printer", "F=P", "a.drw"}, "--printer F=P: expected SIZE=VALUE"},
        {{"--scale", "all=x", "a.drw"}, "--scale all=x: the scale must be"},
        // Larger than the host prints at, or a ratio that is none: said before any file.
        {{"--scale", "A=20000", "a.drw"}, "--scale A=20000: the scale must be"},
        {{"--scale", "D=1:0", "a.drw"}, "--scale D=1:0: the scale must be"},
        {{"--printer"}, "--printer needs SIZE=VALUE"},
        {{"--paper", "D=huge", "a.drw"}, "--paper D=huge: the paper must be"},
        {{"--paper", "D=x_1e300x2mm", "a.drw"}, "--paper D=x_1e300x2mm: the paper must be"},
        {{"--report"}, "--report needs a file name"},
        {{"--frobnicate", "a.drw"}, "unknown option --frobnicate"},
        {{dir.path()}, "no drawings were found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(print(c.arguments), 2);
        EXPECT_TRUE(errors.contains(c.message)) << errors.toStdString();
    }
}

TEST_F(HeadlessPrint, AFolderMadeAgainUnderItsNameIsReadAgain)
{
    // A folder an office's script empties by removing it and making it again, between two runs
    // of one host: the renderer that read the first folder may not read the second.
    startHost();
    const QString folder = dir.filePath("tonight");
    for (int night = 0; night < 2; ++night) {
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(kExamples + "/harbour-site.dxf", folder + "/site.dxf"));
        EXPECT_EQ(print({"--printer", "all=PDF", folder}), 0) << night << errors.toStdString();
    }
}

}  // namespace
}  // namespace quillset
