// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/print_run.h"
#include "engine/run_interfaces.h"

class QJsonObject;

namespace quillset::headless {

// Shows a headless run on standard error and, when asked, writes its report: one JSON object
// per file, written as each file is finished, so that an interrupted run's report is complete
// up to where it got.
class ConsoleReport : public ProgressSink, public RunObserver, public MessageSink {
public:
    // A dry run's report: each printed file is one that would print, with its sheets' plans.
    void setDryRun(bool dryRun) { dryRun_ = dryRun; }
    ConsoleReport(int fileCount, bool quiet, std::FILE* out);

    // False with the reason when the report file cannot be created.
    bool openReport(const QString& path, QString* why);

    void setStatusText(const std::string& text) override;
    void setItemText(const std::string& text) override;
    void setProgressValue(float) override {}
    void fileFinished(const FileResult& result) override;
    void showMessage(const std::string& text) override;
    // An entry the run could not take, said at once and reported, with its reason.
    void leftOut(const QString& path, const QString& reason);

    // "340 files: 331 printed, 6 not drawings, 3 failed", with the files never reached if any,
    // and why: a stop, or a host that was not running.
    QString summaryLine(RunEnd end) const;
    bool anyFailed() const { return failed_ > 0; }
    bool anyLeftOut() const { return leftOut_ > 0; }
    void documentClosed(std::int16_t index, const std::vector<std::string>& written) override;
    // The files written as the documents closed (PDF sets), named in a line of their own.
    void closingFilesWritten();
    // Where this run's sheets went: how many printed, and the PDF printers' folder.
    QString whereLine(const QString& pdfFolder) const;
    bool reportFailed() const { return reportFailed_; }
    // Whether the console could not be written, its reader gone; asked from any thread.
    bool outputLost() const { return outputLost_; }

private:
    // A file that would print: its sheets' plans, on the console and in the report.
    void planned(const QString& path, const FileResult& result);
    void showLine(const QString& line, bool final);
    void flush();
    void writeReportLine(const QString& path, const char* outcome, int sheets,
                         const QString& reason, const QStringList& files = {},
                         const QStringList& warnings = {}, const QStringList& leftOutSheets = {});
    // One line of the report file, written through at once; nothing without a report.
    void writeJsonLine(const QJsonObject& line);
    QString counter() const;

    int fileCount_;
    QStringList closingFiles_;
    int sheetsPrinted_ = 0;
    bool quiet_;
    std::FILE* out_;
    bool dryRun_ = false;
    int sheetsPlanned_ = 0;
    bool terminal_;
    bool lineOpen_ = false;  // a progress line waits to be updated in place
    int current_ = 0;        // 1-based position of the file being handled
    QString itemName_;
    QFile report_;
    bool reportFailed_ = false;
    std::atomic<bool> outputLost_ = false;
    int printed_ = 0;
    int notDrawings_ = 0;
    int failed_ = 0;
    int interrupted_ = 0;
    int leftOut_ = 0;
};

// The report's name of an outcome.
const char* outcomeName(FileOutcome outcome);

}  // namespace quillset::headless
