// SPDX-License-Identifier: Apache-2.0
#include "console_report.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include "engine/print_run.h"
#include "headless/report_file.h"

namespace quillset::headless {
namespace {

// "1 sheet", "2 sheets": English plurals of the nouns the console counts.
QString counted(int count, const char* noun)
{
    // Only a count of exactly 1 goes without the "s", so zero reads "0 sheets".
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1StringView(noun),
                                                    count == 1 ? QString() : QStringLiteral("s"));
}

// Text from drawings (a sheet's name, a code page's) reaches a terminal without its control
// characters, which could move the cursor, retitle the window or hide what follows.
QString printable(QString text)
{
    // Besides the control category (which includes '\n' and '\r'), U+2028 and U+2029 become '?' as
    // well. Each change is one UTF-16 unit for another, so the length stays the same.
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029)) {
            c = QChar(u'?');
        }
    }
    return text;
}

}  // namespace

const char* outcomeName(FileOutcome outcome)
{
    // Interrupted breaks out to the return below, so a value that is no enumerator also reads as
    // "interrupted".
    switch (outcome) {
        case FileOutcome::Printed:
            return "printed";
        case FileOutcome::NotADrawing:
            return "not-a-drawing";
        case FileOutcome::LoadFailed:
            return "load-failed";
        case FileOutcome::LoadedWithErrors:
            return "loaded-with-errors";
        case FileOutcome::PrintFailed:
            return "print-failed";
        case FileOutcome::Interrupted:
            break;
    }
    return "interrupted";
}

// Whether out is a terminal is decided once, here, and it chooses in-place rewriting for the whole
// run.
ConsoleReport::ConsoleReport(int fileCount, bool quiet, std::FILE* out)
    : fileCount_(fileCount), quiet_(quiet), out_(out), terminal_(::isatty(::fileno(out)) == 1)
{}

bool ConsoleReport::openReport(const QString& path, QString* why)
{
    const int fd = openReportFile(path, why);
    if (fd < 0) {
        return false;
    }
    // With AutoCloseHandle, closing report_ closes fd. If the open fails, the descriptor was never
    // taken over and is closed by hand.
    if (!report_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = QStringLiteral("cannot write the report %1: %2").arg(path, report_.errorString());
        return false;
    }
    return true;
}

QString ConsoleReport::counter() const
{
    // The position is right-aligned to the width of the total, so with 120 files the counter reads
    // "[  7/120]" and "[120/120]" in the same width.
    const int width = static_cast<int>(QString::number(fileCount_).size());
    return QStringLiteral("[%1/%2]").arg(current_, width).arg(fileCount_);
}

// On a terminal the progress line is rewritten in place; in a log every line stays.
void ConsoleReport::showLine(const QString& text, bool final)
{
    const QString line = printable(text);
    if (terminal_) {
        // "\r" goes back to the start of the line and "\033[K" erases what is left of a longer
        // earlier text. Only a final line ends with a newline, so the next progress line
        // overwrites this one.
        std::fprintf(out_, "\r%s\033[K%s", qUtf8Printable(line), final ? "\n" : "");
        lineOpen_ = !final;
    } else if (final) {
        std::fprintf(out_, "%s\n", qUtf8Printable(line));
    }
    flush();
}

// A console that can no longer be written (a pipe whose reader has gone, as with | head -1)
// stops the run between files, as an interrupt does.
void ConsoleReport::flush()
{
    // clearerr resets the stream so each later write is judged on its own. outputLost_ only ever
    // becomes true, and it is atomic so another thread can read it.
    if (std::fflush(out_) != 0 || std::ferror(out_) != 0) {
        outputLost_ = true;
        std::clearerr(out_);
    }
}

void ConsoleReport::setStatusText(const std::string& text)
{
    // Nothing is shown before setItemText has counted a first file, since the line needs the
    // counter and the item name.
    if (!quiet_ && !text.empty() && current_ > 0) {
        showLine(QStringLiteral("%1 %2 %3").arg(counter(), QString::fromStdString(text), itemName_),
                 false);
    }
}

void ConsoleReport::setItemText(const std::string& text)
{
    // An empty item text changes neither the counter nor the name. Only the last part of the path
    // is kept for the progress line.
    if (!text.empty()) {
        ++current_;
        itemName_ = QFileInfo(QString::fromStdString(text)).fileName();
    }
}

void ConsoleReport::fileFinished(const FileResult& result)
{
    switch (result.outcome) {
        case FileOutcome::Printed:
            ++printed_;
            break;
        case FileOutcome::NotADrawing:
            ++notDrawings_;
            break;
        case FileOutcome::Interrupted:
            ++interrupted_;
            break;
        case FileOutcome::LoadFailed:
        case FileOutcome::LoadedWithErrors:
        case FileOutcome::PrintFailed:
            ++failed_;
            break;
    }
    // A revised result adds no sheets to the total. It also takes back the printed count from the
    // file's first report, while its outcome is counted again by the switch above.
    sheetsPrinted_ += result.revised ? 0 : result.sheetsPrinted;
    if (result.revised) {
        // Counted as printed when its turn ended; it failed after all.
        --printed_;
    }
    const QString path = QString::fromStdString(result.path);
    const bool failure = isFailure(result.outcome);
    // In a dry run, a file that would print goes to planned() instead of this report line. Other
    // outcomes are reported as usual.
    if (dryRun_ && result.outcome == FileOutcome::Printed) {
        planned(path, result);
        return;
    }
    // Failures are shown even when quiet. Interrupted files get no console line, only the report
    // line below.
    if (result.outcome != FileOutcome::Interrupted && (failure || !quiet_)) {
        const QString what =
            failure ? QString::fromStdString(failureText(result))
            : result.outcome == FileOutcome::Printed
                ? QStringLiteral("printed (%1%2)")
                          .arg(counted(result.sheetsPrinted, "sheet"),
                               result.sheetsLeftOut.empty()
                                   ? QString()
                                   : QStringLiteral("; %1 left out")
                                         .arg(static_cast<int>(result.sheetsLeftOut.size()))) +
                      (result.warnings.empty()
                           ? QString()
                           : QStringLiteral(" with warnings: %1")
                                 .arg(QString::fromStdString(warningsText(result))))
                : QStringLiteral("not a drawing, skipped");
        // For example, "[ 3/12] path: printed (5 sheets; 2 left out) with warnings: ...", where
        // the warnings come after the parentheses.
        showLine(QStringLiteral("%1 %2: %3").arg(counter(), path, what), true);
    }

    QStringList warnings;
    for (const std::string& warning : result.warnings) {
        warnings << QString::fromStdString(warning);
    }
    // A drawing whose set failed as the run closed wrote nothing, nor did one the run did not
    // reach: the sets other drawings wrote as they closed are on the closing line.
    QStringList written;
    for (const std::string& file : result.written) {
        written << QString::fromStdString(file);
    }
    QStringList leftOut;
    for (const std::string& sheet : result.sheetsLeftOut) {
        leftOut << QString::fromStdString(sheet);
    }
    // Every outcome reaching this point, interrupted included, gets exactly one report line.
    writeReportLine(path, outcomeName(result.outcome), result.sheetsPrinted,
                    QString::fromStdString(result.reason), written, warnings, leftOut);
}

void ConsoleReport::planned(const QString& path, const FileResult& result)
{
    // The count is the number of plans, not sheetsPrinted.
    const auto sheets = static_cast<int>(result.plans.size());
    sheetsPlanned_ += sheets;
    QStringList lines{
        QStringLiteral("%1 %2: would print %3").arg(counter(), path, counted(sheets, "sheet"))};
    QJsonArray plans;
    for (const SheetPlan& plan : result.plans) {
        const QString printer = plan.printer.empty() ? QStringLiteral("the active printer")
                                                     : QString::fromStdString(plan.printer);
        // A scale of 0 or below shows as "fit", as a scale text that is not a number does.
        // Positive scales show up to 6 significant digits, while the JSON keeps the raw number.
        const QString scale =
            plan.scale > 0 ? QString::number(plan.scale, 'g', 6) : QStringLiteral("fit");
        lines << QStringLiteral("    %1: %2, %3, paper %4, %5, scale %6")
                     .arg(QString::fromStdString(plan.sheet),
                          QString::fromStdString(plan.sizeCaption), printer,
                          QString::fromStdString(plan.paper),
                          QString::fromStdString(plan.orientation), scale);
        plans.append(
            QJsonObject{{QStringLiteral("sheet"), QString::fromStdString(plan.sheet)},
                        {QStringLiteral("size"), QString::fromStdString(plan.sizeCaption)},
                        {QStringLiteral("printer"), QString::fromStdString(plan.printer)},
                        {QStringLiteral("paper"), QString::fromStdString(plan.paper)},
                        {QStringLiteral("orientation"), QString::fromStdString(plan.orientation)},
                        {QStringLiteral("scale"), plan.scale}});
    }
    // Quiet mode hides the plan lines, but the report still gets them. The planned line has no
    // reason, files or warnings keys.
    if (!quiet_) {
        for (const QString& line : lines) {
            showLine(line, true);
        }
    }
    writeJsonLine({{QStringLiteral("path"), path},
                   {QStringLiteral("outcome"), QStringLiteral("planned")},
                   {QStringLiteral("sheets"), sheets},
                   {QStringLiteral("plan"), plans}});
}

// The document index is not used. Files from every closing document gather here until
// closingFilesWritten writes them.
void ConsoleReport::documentClosed(std::int16_t, const std::vector<std::string>& written)
{
    for (const std::string& file : written) {
        closingFiles_ << QString::fromStdString(file);
    }
}

void ConsoleReport::closingFilesWritten()
{
    if (!closingFiles_.isEmpty()) {
        // The "pdf-sets" line has an empty path and 0 sheets, and it is written only when some
        // document wrote files.
        writeReportLine(QString(), "pdf-sets", 0, QString(), closingFiles_);
    }
}

void ConsoleReport::writeReportLine(const QString& path, const char* outcome, int sheets,
                                    const QString& reason, const QStringList& files,
                                    const QStringList& warnings, const QStringList& leftOutSheets)
{
    if (!report_.isOpen()) {
        return;
    }
    QJsonObject line{{QStringLiteral("path"), path},
                     {QStringLiteral("outcome"), QLatin1StringView(outcome)},
                     {QStringLiteral("sheets"), sheets},
                     {QStringLiteral("reason"), reason},
                     {QStringLiteral("files"), QJsonArray::fromStringList(files)},
                     {QStringLiteral("warnings"), QJsonArray::fromStringList(warnings)}};
    // "sheets-left-out" appears only when the list is not empty, while the other keys are always
    // present, empty where need be.
    if (!leftOutSheets.isEmpty()) {
        line.insert(QStringLiteral("sheets-left-out"), QJsonArray::fromStringList(leftOutSheets));
    }
    writeJsonLine(line);
}

void ConsoleReport::writeJsonLine(const QJsonObject& line)
{
    if (!report_.isOpen()) {
        return;
    }
    const QByteArray json = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    // Once reportFailed_ is set, the || skips the write, so no later line is attempted. Flushing
    // each line means an interrupted run leaves only whole lines.
    reportFailed_ = reportFailed_ || report_.write(json) != json.size() || !report_.flush();
}

void ConsoleReport::leftOut(const QString& path, const QString& reason)
{
    // A left-out entry is shown even when quiet, and without the counter, since it is not one of
    // the files current_ counts.
    ++leftOut_;
    showLine(QStringLiteral("%1: left out: %2").arg(path, reason), true);
    writeReportLine(path, "left-out", 0, reason);
}

void ConsoleReport::showMessage(const std::string& text)
{
    // An open progress line is ended first, so the message starts on a line of its own instead of
    // being overwritten.
    if (lineOpen_) {
        std::fputc('\n', out_);
        lineOpen_ = false;
    }
    // A message's own lines stay; nothing else of a drawing's text controls the terminal.
    QStringList lines = QString::fromStdString(text).split(u'\n');
    for (QString& line : lines) {
        line = printable(line);
    }
    std::fprintf(out_, "%s\n", qUtf8Printable(lines.join(u'\n')));
    flush();
}

QString ConsoleReport::whereLine(const QString& pdfFolder) const
{
    // A dry run reports the planned total and does not use pdfFolder.
    if (dryRun_) {
        return QStringLiteral("%1 would print; nothing was printed")
            .arg(counted(sheetsPlanned_, "sheet"));
    }
    return QStringLiteral("%1 printed; the PDF printers write to %2")
        .arg(counted(sheetsPrinted_, "sheet"), pdfFolder);
}

QString ConsoleReport::summaryLine(RunEnd end) const
{
    // For example, "340 files: 331 printed, 6 not drawings, 3 failed". One such file reads "1 not
    // a drawing", and none reads "0 not drawings".
    QString line = (dryRun_ ? QStringLiteral("%1: %2 would print, %3, %4 failed")
                            : QStringLiteral("%1: %2 printed, %3, %4 failed"))
                       .arg(counted(fileCount_, "file"))
                       .arg(printed_)
                       .arg(notDrawings_ == 1 ? QStringLiteral("1 not a drawing")
                                              : QStringLiteral("%1 not drawings").arg(notDrawings_))
                       .arg(failed_);
    // Left-out and unreached counts are added only when they are not zero.
    if (leftOut_ > 0) {
        line += QStringLiteral(", %1 left out").arg(leftOut_);
    }
    if (interrupted_ > 0) {
        // Only RunEnd::HostNotRunning names the host as not running; every other end reads
        // "interrupted".
        line += QStringLiteral(", %1 not printed (%2)")
                    .arg(interrupted_)
                    .arg(end == RunEnd::HostNotRunning ? QStringLiteral("Orvanta not running")
                                                       : QStringLiteral("interrupted"));
    }
    return line;
}

}  // namespace quillset::headless
