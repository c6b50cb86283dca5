// SPDX-License-Identifier: Apache-2.0
// quillset --print --jobs: drawings printed side by side, each run its own caller of one host,
// said and delivered as a single run says and delivers them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

#include "headless_fixture.h"

namespace quillset {
namespace {

const QString kExamples = QStringLiteral(QUILLSET_EXAMPLES_DIR);

class PrintJobs : public HeadlessPrint {
protected:
    struct Run {
        int status = -1;
        QStringList report;   // its lines, the run's folder written as DIR
        QStringList console;  // standard error, likewise
        QMap<QString, QByteArray> files;
    };

    Run printWith(const QString& jobs, const QStringList& arguments)
    {
        const QString out = dir.filePath("jobs-" + jobs);
        const QString reportFile = out + ".jsonl";
        Run run;
        run.status = print(QStringList{"--jobs", jobs, "--pdf-dir", out, "--report", reportFile} +
                           arguments);
        QFile report(reportFile);
        report.open(QIODevice::ReadOnly);
        run.report = QString::fromUtf8(report.readAll()).replace(out, "DIR").split('\n');
        run.console = QString(errors).replace(out, "DIR").split('\n');
        for (const QString& name : QDir(out).entryList(QDir::Files, QDir::Name)) {
            QFile file(out + "/" + name);
            file.open(QIODevice::ReadOnly);
            // The same pages, whenever they were made.
            run.files.insert(
                name,
                QString::fromLatin1(file.readAll())
                    .replace(QRegularExpression("/CreationDate \\(D:\\d+Z\\)"), "/CreationDate ()")
                    .replace(QRegularExpression("/ID \\[<\\w+><\\w+>\\]"), "/ID []")
                    .toLatin1());
        }
        return run;
    }
};

TEST_F(PrintJobs, TwoAtOnceSayDeliverAndEndAsOneRunDoes)
{
    // One sheet of the six-sheet drawing hangs its renderer until the short deadline.
    QProcessEnvironment hostEnvironment = QProcessEnvironment::systemEnvironment();
    hostEnvironment.insert("ORVANTA_TEST_RENDERER_FAULT", "hang:Notes");
    host.setEnvironment(hostEnvironment);
    ASSERT_TRUE(host.start(
        {"--pdf-dir", pdfDir(), "--render-timeout", "2", "--trace", dir.filePath("trace.jsonl")}));
    // A drawing of the same name elsewhere: its PDF set is named beside the first one's.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("again")));
    const QString again = dir.filePath("again/mounting-bracket.DRW");
    ASSERT_TRUE(QFile::copy(kExamples + "/mounting-bracket.DRW", again));
    const QStringList arguments{"--printer",
                                "all=PDF",
                                "--printer",
                                "A=PDF Set",
                                kExamples + "/mounting-bracket.DRW",
                                QUILLSET_TEST_DATA_DIR "/broken/duplicate-names.drw",
                                kExamples + "/harbour-offices.orvdrw",
                                kExamples + "/gear-part.orvdrw",
                                kExamples + "/harbour-site.dxf",
                                again,
                                dir.filePath("missing.dxf")};

    const Run one = printWith("1", arguments);
    const Run two = printWith("2", arguments);
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(two.status, one.status);
    EXPECT_EQ(two.report.join('\n').toStdString(), one.report.join('\n').toStdString());
    EXPECT_EQ(two.console.join('\n').toStdString(), one.console.join('\n').toStdString());
    EXPECT_EQ(two.files.keys().join(", ").toStdString(), one.files.keys().join(", ").toStdString());
    for (const QString& name : one.files.keys()) {
        EXPECT_TRUE(two.files.value(name) == one.files.value(name)) << name.toStdString();
    }

    // What the list holds came out as it should, and the second run was two callers.
    EXPECT_EQ(one.report.filter("\"outcome\":\"printed\"").size(), 3)
        << one.report.join('\n').toStdString();
    EXPECT_TRUE(
        one.console.join('\n').contains("harbour-offices.orvdrw: printing failed: sheet "
                                        "Notes:"))
        << one.console.join('\n').toStdString();
    EXPECT_TRUE(one.files.contains("mounting-bracket (2).pdf"))
        << one.files.keys().join(", ").toStdString();
    EXPECT_EQ(traced("HoldPages").size(), 2);
}

TEST_F(PrintJobs, AnInterruptEndsBothRunsAfterTheirFilesAndClosesEveryDocument)
{
    startHost();
    QStringList files;
    for (int i = 0; i < 40; ++i) {
        const QString file =
            dir.filePath(QStringLiteral("offices-%1.orvdrw").arg(i, 2, 10, QChar('0')));
        ASSERT_TRUE(QFile::copy(kExamples + "/harbour-offices.orvdrw", file));
        files << file;
    }
    const qsizetype printed = interruptedSetRun({"--jobs", "2"}, files);
    ASSERT_GE(printed, 0);

    // A line a file in list order, the printed ones first, and last the sets they bound.
    const QList<QJsonObject> lines = report();
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(lines[i].value("path").toString(), files[i]);
        EXPECT_EQ(lines[i].value("outcome").toString(), i < printed ? "printed" : "interrupted")
            << i;
    }
    const QJsonArray sets = lines.back().value("files").toArray();
    ASSERT_EQ(sets.size(), printed);
    for (int i = 0; i < printed; ++i) {
        EXPECT_EQ(sets[i].toString(),
                  pdfDir() + QStringLiteral("/offices-%1.pdf").arg(i, 2, 10, QChar('0')));
        EXPECT_TRUE(QFile::exists(sets[i].toString()));
    }
    // Both runs were callers, and every document either opened was closed again.
    EXPECT_EQ(traced("HoldPages").size(), 2);
    EXPECT_EQ(traced("QuitDoc").size(), printed);
    EXPECT_EQ(traced("OpenDocSilent").size(), printed);
}

}  // namespace
}  // namespace quillset
