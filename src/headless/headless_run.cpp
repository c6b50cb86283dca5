// SPDX-License-Identifier: Apache-2.0
#include "headless_run.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include <unistd.h>

#include "automation/dbus_host.h"
#include "engine/parallel_print_run.h"
#include "engine/print_run.h"
#include "engine/printer_names.h"
#include "headless/console_report.h"
#include "headless/headless_options.h"
#include "headless/private_bus.h"
#include "platform/print_list_reading.h"
#include "platform/print_paths.h"
#include "platform/printers.h"
#include "settings/size_settings.h"

namespace quillset::headless {
namespace {

// The print list holds at most as many entries as a 16-bit count allows.
constexpr int kMaxFiles = 32767;

// Counted by the signal handler, which can reach nothing but a flag of this kind.
volatile std::sig_atomic_t interruptions = 0;

void onInterrupt(int)
{
    interruptions = interruptions + 1;
    if (interruptions > 1) {
        ::_exit(kInterrupted);  // a second signal ends at once
    }
}

void installInterruptHandlers()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A console pipe whose reader has gone is noticed on the next write and ends the run as an
    // interrupt does, rather than killing it with a document open and the report unfinished.
    ::signal(SIGPIPE, SIG_IGN);
}

class PathList : public PrintListSource {
public:
    explicit PathList(const QStringList& paths)
    {
        for (const QString& path : paths) {
            paths_.push_back(path.toStdString());
        }
    }
    std::int16_t count() const override { return static_cast<std::int16_t>(paths_.size()); }
    std::string entry(std::int16_t index) const override
    {
        return paths_.at(static_cast<std::size_t>(index));
    }

private:
    std::vector<std::string> paths_;
};

class FixedSettings : public CategorySettingsSource {
public:
    std::array<std::string, kSizeCategoryCount> printers;
    std::array<std::string, kSizeCategoryCount> scales;
    std::array<std::string, kSizeCategoryCount> papers;
    QString units;  // of drawings that name none: "mm", "inch", or empty
    bool replacePdfs = false;
    std::int16_t copies = 1;
    QString stamp;

    std::string printerText(SizeCategory category) const override
    {
        return printers[static_cast<std::size_t>(toIndex(category))];
    }
    std::string scaleText(SizeCategory category) const override
    {
        return scales[static_cast<std::size_t>(toIndex(category))];
    }
    std::string paperText(SizeCategory category) const override
    {
        return papers[static_cast<std::size_t>(toIndex(category))];
    }
};

// The stored settings with this run's overrides; the store is only read.
FixedSettings settingsForRun(SettingsStore& store, const HeadlessOptions& options)
{
    SizeSettings stored(store, [](const QString&) {});
    const StoredSizeSettings values = stored.read();
    FixedSettings settings;
    for (std::size_t i = 0; i < settings.printers.size(); ++i) {
        settings.printers[i] = options.printers[i].value_or(values.printers[i]).toStdString();
        settings.scales[i] = options.scales[i].value_or(values.scales[i]).toStdString();
        settings.papers[i] = options.papers[i].value_or(values.papers[i]).toStdString();
    }
    // A stored value that is neither lets each drawing decide.
    settings.units = options.units.value_or(values.units);
    if (settings.units != QStringLiteral("mm") && settings.units != QStringLiteral("inch")) {
        settings.units.clear();
    }
    settings.replacePdfs =
        options.replacePdfs.value_or(values.existingPdf == QStringLiteral("replace"));
    settings.stamp = options.stamp.value_or(values.stamp);
    // A stored count that is not one prints one copy.
    settings.copies = static_cast<std::int16_t>(
        options.copies.value_or(copiesFromText(values.copies).value_or(1)));
    return settings;
}

// Why a print list file named with --list gave no paths, in the console's words.
QString listFileFailureText(const platform::PrintListFailure& failure)
{
    switch (failure.fault) {
        case platform::PrintListFault::Unreadable:
            return QStringLiteral("cannot be read: %1").arg(failure.systemReason);
        case platform::PrintListFault::TooLarge:
            return QStringLiteral("is larger than a print list may be");
        case platform::PrintListFault::NotUtf8:
            return QStringLiteral("is not UTF-8 text");
    }
    return {};
}

int usageError(const QString& message)
{
    std::fprintf(stderr, "quillset: %s\nTry 'quillset --help' for more.\n",
                 qUtf8Printable(message));
    return kUsageError;
}

}  // namespace

int runHeadless(const QStringList& arguments, SettingsStore& store, const HostObtainer& obtainHost,
                const std::function<std::optional<QStringList>()>& installedPrinters,
                const HostObtainer& joinHost)
{
    auto parsed = parseHeadlessOptions(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        return usageError(error->message);
    }
    const HeadlessOptions& options = std::get<HeadlessOptions>(parsed);

    QString why;
    QStringList listed;
    for (const QString& listFile : options.lists) {
        const auto entries = platform::readPrintListFile(listFile);
        if (const auto* failure = std::get_if<platform::PrintListFailure>(&entries)) {
            return usageError(
                QStringLiteral("--list %1: %2").arg(listFile, listFileFailureText(*failure)));
        }
        listed += std::get<QStringList>(entries);
    }
    const std::optional<platform::PrintPaths> paths =
        platform::collectPrintPaths(listed + options.paths, options.recursive, kMaxFiles, &why);
    if (!paths) {
        return usageError(why);
    }
    if (paths->files.isEmpty()) {
        QString found = QStringLiteral("no drawings were found in %1")
                            .arg(options.paths.join(QStringLiteral(", ")));
        for (const platform::PrintPaths::LeftOut& entry : paths->leftOut) {
            found += QStringLiteral("\n  %1: %2").arg(entry.path, entry.reason);
        }
        return usageError(found);
    }

    const FixedSettings settings = settingsForRun(store, options);
    // From cron or an SSH login there is often no session bus: the run brings its own.
    PrivateSessionBus privateBus;
    if (!PrivateSessionBus::sessionBusAvailable() && !privateBus.start(&why)) {
        std::fprintf(stderr, "quillset: %s\n", qUtf8Printable(why));
    }

    // Printers are listed once the run has its bus: Qt's print support reaches for it as it
    // loads.
    const PrinterCheck printers =
        checkPrinters(settings, platform::asStdStrings(platform::hostBuiltInPrinters()),
                      [&installedPrinters] { return platform::asStdStrings(installedPrinters()); });
    if (printers.unanswered) {
        std::fprintf(stderr,
                     "quillset: the print system did not answer in time; the printers named are "
                     "not checked before the run\n");
    }
    if (!printers.problem.empty()) {
        std::fprintf(stderr, "quillset: %s\n", printers.problem.c_str());
        return kUsageError;
    }

    ConsoleReport console(static_cast<int>(paths->files.size()), options.quiet, stderr);
    if (!options.reportPath.isEmpty() && !console.openReport(options.reportPath, &why)) {
        return usageError(why);
    }
    for (const platform::PrintPaths::LeftOut& entry : paths->leftOut) {
        console.leftOut(entry.path, entry.reason);
    }
    const PathList list(paths->files);

    // This run's PDF files go where it says, whichever host it reaches, and it says where. Each
    // of the runs at once is a caller of its own, told the same; they are told one at a time.
    std::mutex choosing;
    // Where the run's drawings are, so that one renderer reads them all; past what the host
    // takes, each drawing is read beneath its own folder.
    const QStringList runFolders = platform::foldersOf(paths->files);
    QString pdfFolder;
    QString folderRefused;
    QString choicesRefused;
    const auto tellRunChoices =
        [&](std::shared_ptr<HostApplication> app) -> std::shared_ptr<HostApplication> {
        const std::lock_guard lock(choosing);
        const auto dbus = std::dynamic_pointer_cast<automation::DbusHostApplication>(app);
        if (dbus) {
            try {
                if (!options.pdfDir.isEmpty()) {
                    dbus->SetPdfFolder(QFileInfo(options.pdfDir).absoluteFilePath());
                }
                pdfFolder = dbus->PdfFolder();
            } catch (const HostRefused& refused) {
                folderRefused = QString::fromStdString(refused.what());
                return nullptr;
            }
            try {
                dbus->SetRunChoices(settings.units, settings.replacePdfs, settings.stamp);
            } catch (const HostRefused& refused) {
                choicesRefused = QString::fromStdString(refused.what());
                return nullptr;
            }
            dbus->SetRunFolders(runFolders);
        }
        return app;
    };
    const HostObtainer obtain = [&] { return tellRunChoices(obtainHost()); };
    const HostObtainer join = [&] { return tellRunChoices(joinHost()); };
    installInterruptHandlers();
    PrintRunServices run{list, console, settings, console, obtain, &console, [&console] {
                             return interruptions > 0 || console.outputLost();
                         }};
    run.copies = settings.copies;
    run.dryRun = options.dryRun;
    std::vector<std::string> sheetPatterns;
    for (const QString& pattern : options.sheets) {
        sheetPatterns.push_back(pattern.toStdString());
    }
    run.sheets = SheetFilter(std::move(sheetPatterns));
    console.setDryRun(options.dryRun);
    // As many at once as this process may use cores, unless told: the host keeps at least as
    // many renderers.
    const int jobs =
        joinHost ? options.jobs.value_or(std::min(QThread::idealThreadCount(), kMaxJobs)) : 1;
    const RunEnd end = RunPrintJobs(run, jobs, join);
    console.closingFilesWritten();
    if (!folderRefused.isEmpty()) {
        return usageError(QStringLiteral("--pdf-dir %1: %2").arg(options.pdfDir, folderRefused));
    }
    if (!choicesRefused.isEmpty()) {
        return usageError(
            QStringLiteral("the host cannot take this run's choices: %1").arg(choicesRefused));
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(console.summaryLine(end)));
    if (!options.quiet && !pdfFolder.isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(console.whereLine(pdfFolder)));
    }
    if (console.reportFailed()) {
        std::fprintf(stderr, "quillset: the report %s could not be written completely\n",
                     qUtf8Printable(options.reportPath));
    }
    if (end == RunEnd::HostNotRunning) {
        return kHostNotRunning;
    }
    if (interruptions > 0 || console.outputLost()) {
        return kInterrupted;
    }
    return console.anyFailed() || console.anyLeftOut() || console.reportFailed() ? kSomeFailed
                                                                                 : kAllPrinted;
}

}  // namespace quillset::headless
