// SPDX-License-Identifier: Apache-2.0
// quillset --print run as a program against a real orvanta-host on the private bus: what each
// test of the console needs.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <QTest>

#include <algorithm>
#include <csignal>

#include "support/host_process.h"

namespace quillset {

class HeadlessPrint : public ::testing::Test {
protected:
    QTemporaryDir dir;
    fakes::HostProcess host;
    QProcess quillset;
    QString errors;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        fakes::stopAnyHostOnTheBus();
        // Every size on the PDF printer unless a test says otherwise, in a store of this test.
        QDir(dir.path()).mkpath("config/Quillset");
        QFile config(dir.filePath("config/Quillset/Quillset.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        for (const char* section : {"ASizeSheets", "BSizeSheets", "CSizeSheets", "DSizeSheets",
                                    "ESizeSheets", "AllOtherSheets"}) {
            config.write(QByteArray("[") + section + "]\nPrinter=PDF\nScale=0.0\n");
        }
    }

    void TearDown() override
    {
        host.kill();
        fakes::stopAnyHostOnTheBus();
        // Names that are not text cannot be removed through QDir; rm takes any bytes.
        QProcess::execute("rm", {"-rf", "--", dir.path()});
    }

    QString pdfDir() const { return dir.filePath("pdf"); }
    QString reportPath() const { return dir.filePath("report.jsonl"); }

    // A file of the test's folder holding bytes; its path.
    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return file.fileName();
    }

    void startHost()
    {
        ASSERT_TRUE(host.start({"--pdf-dir", pdfDir(), "--trace", dir.filePath("trace.jsonl")}));
    }

    // The program's environment: no display, no platform, this test's settings store.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("ORVANTA_PDF_DIR", pdfDir());
        return env;
    }

    void start(const QStringList& arguments, const QProcessEnvironment& env)
    {
        quillset.setProcessEnvironment(env);
        quillset.start(QUILLSET_PATH, arguments);
        ASSERT_TRUE(quillset.waitForStarted());
    }

    int finish()
    {
        EXPECT_TRUE(quillset.waitForFinished(60000));
        errors = QString::fromUtf8(quillset.readAllStandardError());
        return quillset.exitCode();
    }

    // Runs quillset --print, and interrupts it with Ctrl+C once its report has a line: its
    // exit status.
    int printInterrupted(const QStringList& arguments)
    {
        start(QStringList{"--print", "--report", reportPath()} + arguments, environment());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !report().isEmpty(); }, 30000));
        ::kill(static_cast<pid_t>(quillset.processId()), SIGINT);
        return finish();
    }

    // Prints the files to PDF sets, with these options too, and interrupts the run once its
    // report has a line: exit 130, a report line a file and last the sets bound, some files
    // printed and not all. How many were printed; -1 when the report has other lines.
    qsizetype interruptedSetRun(const QStringList& options, const QStringList& files)
    {
        EXPECT_EQ(printInterrupted(options + QStringList{"--printer", "all=PDF Set"} + files), 130)
            << errors.toStdString();
        const QList<QJsonObject> lines = report();
        EXPECT_EQ(lines.size(), files.size() + 1);
        if (lines.size() != files.size() + 1) {
            return -1;
        }
        const qsizetype printed = reportedAs("printed");
        EXPECT_GE(printed, 1);
        EXPECT_LT(printed, files.size());
        EXPECT_EQ(lines.back().value("outcome"), "pdf-sets");
        return printed;
    }

    int print(const QStringList& arguments)
    {
        start(QStringList{"--print"} + arguments, environment());
        return finish();
    }

    QList<QJsonObject> report() const
    {
        QFile file(reportPath());
        file.open(QIODevice::ReadOnly);
        QList<QJsonObject> lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty()) {
                lines << QJsonDocument::fromJson(line).object();
            }
        }
        return lines;
    }

    // How many of the report's lines have this outcome.
    qsizetype reportedAs(const QString& outcome) const
    {
        const QList<QJsonObject> lines = report();
        return std::count_if(lines.cbegin(), lines.cend(), [&](const QJsonObject& line) {
            return line.value("outcome").toString() == outcome;
        });
    }

    QStringList printedPages() const
    {
        return QDir(pdfDir()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    }

    QStringList traced(const QString& member) const
    {
        QFile file(dir.filePath("trace.jsonl"));
        file.open(QIODevice::ReadOnly);
        QStringList out;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject call = QJsonDocument::fromJson(line).object();
            if (call.value("member").toString() == member) {
                out << QJsonDocument(call.value("args").toArray()).toJson(QJsonDocument::Compact);
            }
        }
        return out;
    }
};

}  // namespace quillset
