// SPDX-License-Identifier: Apache-2.0
// DWG drawings printed from the console: converted by the host's converter, under its limits,
// kept for the next print, and refused with a reason that names what to do.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>

#include <sys/stat.h>

#include "headless_fixture.h"
#include "host/pdf_rendering.h"
#include "support/pdf_pages.h"

namespace quillset {
namespace {

const QString kDwgSamples = QStringLiteral(QUILLSET_CORPUS_DIR "/dwg/acadsharp");
const QString kCadProgramsDxf =
    QStringLiteral(QUILLSET_CORPUS_DIR "/dxf/acadsharp/sample_AC1027_ascii.dxf");

// The dark pixels of each page of a PDF, rendered in grey as a viewer would.
QList<int> inkPerPage(const QString& pdf)
{
    QList<int> ink;
    for (int page = 1; page <= fakes::pdfPageSizes(pdf).size(); ++page) {
        ink << orvanta::testing::darkPixels(orvanta::testing::renderPage(pdf, page, 30));
    }
    return ink;
}

class DwgPrint : public HeadlessPrint {
protected:
    QString binDir() const { return dir.filePath("bin"); }
    QString runsFile() const { return dir.filePath("node-runs"); }

    // A node of the test's own on the host's PATH, ahead of the real one: it counts its runs,
    // then does what script says (by default, runs the real node).
    void putNodeOnPath(const QString& script = QString())
    {
        QDir().mkpath(binDir());
        const QString real = QStandardPaths::findExecutable("node");
        ASSERT_FALSE(real.isEmpty()) << "the tests install nodejs";
        QFile node(binDir() + "/node");
        ASSERT_TRUE(node.open(QIODevice::WriteOnly));
        node.write(QStringLiteral("#!/bin/sh\necho run >> '%1'\n%2\n")
                       .arg(runsFile(), script.isEmpty() ? "exec '" + real + "' \"$@\"" : script)
                       .toUtf8());
        node.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
    }

    // Starts the host with this PATH, a cache of the test's own and these arguments besides.
    void startHostWith(const QString& path, const QStringList& arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", path);
        environment.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        host.setEnvironment(environment);
        ASSERT_TRUE(host.start(QStringList{"--pdf-dir", pdfDir()} + arguments))
            << host.standardError().toStdString();
    }

    // The conversions the host keeps, each by its name and inode: one converted again is a
    // new file.
    QStringList kept() const
    {
        QStringList files;
        const QDir cache(dir.filePath("cache/orvanta-host/dwg"));
        for (const QFileInfo& file : cache.entryInfoList({"*.dxf"}, QDir::Files, QDir::Name)) {
            struct stat status {};
            ::stat(QFile::encodeName(file.filePath()).constData(), &status);
            files << file.fileName() + " " + QString::number(status.st_ino);
        }
        return files;
    }

    int nodeRuns() const
    {
        QFile runs(runsFile());
        runs.open(QIODevice::ReadOnly);
        return runs.readAll().count('\n');
    }

    QString copied(const QString& from, const QString& name) const
    {
        const QString to = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(from, to));
        return to;
    }
};

TEST_F(DwgPrint, ADwgPrintsItsLayoutsAsTheCadProgramsOwnDxfAndIsConvertedOnce)
{
    putNodeOnPath();
    startHostWith(binDir() + ":" + qEnvironmentVariable("PATH"));
    const QString dwg = copied(kDwgSamples + "/sample_AC1027.dwg", "plan.dwg");
    // Told by content: a DWG named otherwise is a DWG all the same.
    const QString renamed = copied(kDwgSamples + "/sample_AC1027.dwg", "plan-copy.bin");
    const QString dxf = copied(kCadProgramsDxf, "plan-cad.dxf");
    // One drawing at a time: the converter process of the first conversion stays for the next.
    EXPECT_EQ(print({"--jobs", "1", "--printer", "all=PDF Set", "--report", reportPath(), dwg,
                     renamed, dxf}),
              0)
        << errors.toStdString();
    ASSERT_EQ(reportedAs("printed"), 3) << errors.toStdString();
    // The same layouts as the CAD program's DXF, with their ink, page by page.
    const QList<int> cadInk = inkPerPage(pdfDir() + "/plan-cad.pdf");
    const QList<int> dwgInk = inkPerPage(pdfDir() + "/plan.pdf");
    ASSERT_EQ(cadInk.size(), 3);
    ASSERT_EQ(dwgInk.size(), cadInk.size());
    for (qsizetype page = 0; page < cadInk.size(); ++page) {
        EXPECT_GT(cadInk[page], 0) << page;
        EXPECT_GT(dwgInk[page], cadInk[page] / 2) << page;
        EXPECT_LT(dwgInk[page], cadInk[page] * 2) << page;
    }
    EXPECT_EQ(report()[0].value("sheets"), report()[2].value("sheets"));
    // The two files are one drawing but two files: each converted, by one converter process.
    const QStringList firstConversions = kept();
    EXPECT_EQ(firstConversions.size(), 2);
    EXPECT_EQ(nodeRuns(), 1);

    // Printed again, unchanged: no conversion. Changed: converted again.
    EXPECT_EQ(print({"--printer", "all=PDF", dwg}), 0) << errors.toStdString();
    EXPECT_EQ(kept(), firstConversions);
    QFile::remove(dwg);
    copied(kDwgSamples + "/sample_AC1018.dwg", "plan.dwg");
    EXPECT_EQ(print({"--printer", "all=PDF", dwg}), 0) << errors.toStdString();
    EXPECT_EQ(kept().size(), 3);
}

TEST_F(DwgPrint, ADwgThatCannotBeConvertedIsRefusedWithWhatToDoAndTheBatchGoesOn)
{
    const QString realPath = qEnvironmentVariable("PATH");
    QByteArray whole;
    {
        QFile sample(kDwgSamples + "/sample_AC1018.dwg");
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        whole = sample.readAll();
    }
    struct Case {
        const char* name;
        QByteArray dwg;
        QString node;  // what the test's node does; empty: the real node
        bool onPath;   // whether any node is on the host's PATH
        QString reason;
    };
    const QString pidFile = dir.filePath("hung.pid");
    const Case cases[] = {
        {"without node", whole, {}, false, "reading DWG needs the package nodejs"},
        {"truncated", whole.left(whole.size() / 3), {}, true, "the DWG cannot be read"},
        // A converter that hangs, with a child of its own: the whole group goes at the deadline.
        {"hung", whole, "sleep 300 & echo $! > '" + pidFile + "'; wait", true,
         "the DWG was not converted within 3 s"},
        // Converters that lie: one says done and wrote nothing, one wrote what is no drawing.
        {"silent", whole, "read -r request; echo ok; sleep 300", true,
         "the DWG converter wrote no drawing"},
        {"lying", whole,
         "read -r dwg dxf rest; perl -e 'print pack(\"H*\", $ARGV[0])' \"$dxf\" | "
         "xargs -0 sh -c 'echo garbage > \"$0\"'; echo ok; sleep 300",
         true, "not a drawing file the host can read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.kill();
        QDir(dir.filePath("cache")).removeRecursively();
        putNodeOnPath(c.node);
        // No node at all: only a folder without one on the PATH.
        startHostWith(c.onPath ? binDir() + ":" + realPath : dir.filePath("cache"),
                      {"--render-timeout", "3"});
        const QString dwg = writeFile("plan.dwg", c.dwg);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(print({"--report", reportPath(), dwg, QUILLSET_EXAMPLES_DIR "/harbour-site.dxf"}),
                  1);
        EXPECT_LT(timer.elapsed(), 30000);
        const QList<QJsonObject> lines = report();
        ASSERT_EQ(lines.size(), 2) << errors.toStdString();
        EXPECT_EQ(lines[0].value("outcome"), "load-failed");
        EXPECT_TRUE(lines[0].value("reason").toString().startsWith(c.reason))
            << lines[0].value("reason").toString().toStdString();
        EXPECT_EQ(lines[1].value("outcome"), "printed");
        EXPECT_TRUE(errors.contains(dwg + ": could not be loaded: " + c.reason))
            << errors.toStdString();
        // Nothing is kept of a drawing that did not print: the next try converts again.
        EXPECT_TRUE(kept().isEmpty()) << kept().join(", ").toStdString();
        if (QString(c.name) == "hung") {
            QFile pid(pidFile);
            ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
            QFile status(QStringLiteral("/proc/%1/stat").arg(pid.readAll().trimmed()));
            // Gone, or ended and waiting only to be reaped.
            if (status.open(QIODevice::ReadOnly)) {
                EXPECT_TRUE(status.readAll().contains(") Z "))
                    << "the hung converter's child lives";
            }
        }
        QFile::remove(reportPath());
    }
}

// A host that ends when idle waits for a caller whose only call is a long conversion: it has
// nothing open yet, but it is there.
TEST_F(DwgPrint, AHostThatEndsWhenIdleWaitsForAConversionInProgress)
{
    putNodeOnPath("read -r request; sleep 3; echo 'refused the test converter says no'");
    startHostWith(binDir() + ":" + qEnvironmentVariable("PATH"),
                  {"--exit-when-idle", "--idle-timeout", "1"});
    const QString dwg = copied(kDwgSamples + "/sample_AC1027.dwg", "plan.dwg");
    EXPECT_EQ(print({"--report", reportPath(), dwg}), 1) << errors.toStdString();
    ASSERT_EQ(report().size(), 1);
    EXPECT_EQ(report()[0].value("outcome"), "load-failed");
    EXPECT_TRUE(report()[0].value("reason").toString().contains("the test converter says no"))
        << report()[0].value("reason").toString().toStdString();
}

}  // namespace
}  // namespace quillset
