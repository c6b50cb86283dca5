// SPDX-License-Identifier: Apache-2.0
#include "print_run.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/print_run_share.h"
#include "engine/print_run_texts.h"
#include "engine/sheet_failures.h"
#include "engine/sheet_setup.h"
#include "engine/sheet_walk.h"

namespace quillset {
namespace {

constexpr std::int32_t kDrawingType = 3;
// Why the files a run never reached were not printed, when the host is the cause.
const std::string kNotRunningReason = "Orvanta is not running";

class PrintRun {
public:
    // A run over the whole list, or, with a share, over the entries its claim gives.
    explicit PrintRun(const PrintRunServices& services, RunShare share = {})
        : s_(services), share_(std::move(share))
    {}

    RunEnd execute();
    // Hands over what the summary says, for a run that is part of a larger one.
    ShareEnd takeShareEnd(RunEnd end) { return {end, std::move(failures_), std::move(warned_)}; }

private:
    bool shared() const { return static_cast<bool>(share_.claim); }
    bool takes(std::int16_t index) const { return !shared() || share_.claim(index); }
    FileResult handleFile(std::int16_t index);
    std::shared_ptr<HostDocument> load(const std::string& path);
    void handleLoadedDocument(FileResult& result);
    void printAllSheets(FileResult& result);
    void walkSheets(FileResult& result, SheetFailures& failures);
    // The pages the host held for this drawing, delivered in its turn.
    void deliverHeldPages(FileResult& result, SheetFailures& failures);
    void rewindToFirstSheet();
    void record(const FileResult& result);
    void closeRecordedDocuments();
    void finishFile(FileResult result);
    void reportInterrupted(std::int16_t from, std::int16_t n, const std::string& reason = {});
    void advanceProgress();
    void status(std::string_view text) { s_.progress.setStatusText(std::string(text)); }
    // Whether the caller asked to stop; once it has, the answer stays.
    bool stopRequested()
    {
        stopped_ = stopped_ || (s_.stopRequested && s_.stopRequested());
        return stopped_;
    }

    const PrintRunServices& s_;
    RunShare share_;
    bool holding_ = false;                 // the host holds the pages until they are delivered
    std::vector<std::string> heldSheets_;  // of the pages held now
    std::shared_ptr<HostApplication> host_;
    // OpenedTitles: the titles of the documents to close at the end, in the order recorded.
    std::vector<std::string> openedTitles_;
    std::vector<std::string> openedPaths_;     // the file each title was opened from
    std::vector<std::int16_t> openedIndexes_;  // and its place in the list
    float progress_ = 0.0f;
    std::int32_t loadErrors_ = 0;            // handed to every silent open; set to 0 once per run
    std::vector<std::string> chosenSheets_;  // of the file in hand; empty for every sheet
    double scale_ = 0.0;
    std::shared_ptr<HostDocument> doc_;
    std::shared_ptr<HostSheet> sheet_;
    std::vector<FileResult> failures_;
    std::vector<FileResult> warned_;  // printed sheets that left something out
    bool stopped_ = false;
};

RunEnd PrintRun::execute()
{
    const std::int16_t n = s_.printList.count();
    if (n < 1) {
        s_.messages.showMessage(std::string(texts::kListEmpty));
        return RunEnd::EmptyList;
    }
    status(texts::kStarting);
    try {
        host_ = s_.obtainHost ? s_.obtainHost() : nullptr;
    } catch (const HostFailure&) {
        host_ = nullptr;
    }
    if (host_ && shared()) {
        try {
            holding_ = host_->HoldPages(true);
        } catch (const HostFailure&) {
            holding_ = false;  // a host gone is noticed at the first file
        }
    }
    openedTitles_.reserve(static_cast<std::size_t>(n) + 1);

    std::int16_t i = 0;
    try {
        for (; i < n; ++i) {
            if (!host_) {
                s_.messages.showMessage(std::string(texts::kHostNotRunning));
                reportInterrupted(i, n, kNotRunningReason);
                return RunEnd::HostNotRunning;
            }
            if (stopRequested()) {
                break;
            }
            if (!takes(i)) {
                continue;
            }
            chosenSheets_ = s_.printList.chosenSheets(i);
            finishFile(handleFile(i));
        }
        closeRecordedDocuments();
    } catch (const HostGone&) {
        // Nothing more can be loaded or closed; what is open stays open in the dead host.
        sheet_.reset();
        doc_.reset();
        host_.reset();
        s_.messages.showMessage(std::string(texts::kHostNotRunning));
        reportInterrupted(i, n, kNotRunningReason);
        return RunEnd::HostNotRunning;
    }
    host_.reset();
    reportInterrupted(i, n);
    if (s_.observer && !shared()) {
        s_.observer->runEnded();
    }
    if (stopped_ && s_.stopBetweenSheets) {
        // The user asked to end: what was done is closed, and nothing more is said.
        return RunEnd::Stopped;
    }
    if (!shared()) {
        showRunSummary(s_, failures_, warned_);
    }
    return RunEnd::Finished;
}

FileResult PrintRun::handleFile(std::int16_t index)
{
    const std::string path = s_.printList.entry(index);
    status(texts::kLoadingFile);
    s_.progress.setItemText(path);

    FileResult result;  // Interrupted until the file's outcome is known
    result.path = path;
    result.index = index;
    doc_.reset();
    try {
        doc_ = load(path);
    } catch (const HostRefused& e) {
        doc_.reset();
        result.reason = e.what();
    }
    advanceProgress();

    if (!doc_) {
        status(texts::kErrorLoadingFile);
        result.outcome = FileOutcome::LoadFailed;
        if (result.reason.empty() && host_) {
            result.reason = host_->loadFailureReason(path);
        }
    } else {
        handleLoadedDocument(result);
        doc_.reset();
    }
    if (host_) {
        result.written = host_->TakeWrittenFiles();
    }
    status("");
    s_.progress.setItemText("");
    return result;
}

std::shared_ptr<HostDocument> PrintRun::load(const std::string& path)
{
    return openDrawing(*host_, path, loadErrors_);
}

// Handles a document that loaded: every outcome records it, so that it is closed at the end.
void PrintRun::handleLoadedDocument(FileResult& result)
{
    try {
        if (loadErrors_ != 0) {
            status(texts::kErrorLoadingFile);
            result.outcome = FileOutcome::LoadedWithErrors;
        } else if (doc_->GetType() != kDrawingType) {
            result.outcome = FileOutcome::NotADrawing;
        } else {
            status(texts::kFileLoaded);
            printAllSheets(result);
            sheet_.reset();
            if (stopped_) {
                // Stopped between its sheets: neither printed whole nor failed.
                result.outcome = FileOutcome::Interrupted;
            } else if (result.reason.empty()) {
                advanceProgress();
                result.outcome = FileOutcome::Printed;
            } else {
                // Some sheets did not print: the drawing failed, its other sheets are out.
                status(texts::kErrorPrintingFile);
                result.outcome = FileOutcome::PrintFailed;
            }
        }
        record(result);
    } catch (const HostRefused& e) {
        sheet_.reset();
        status(texts::kErrorPrintingFile);
        if (result.outcome == FileOutcome::Interrupted) {
            // Refused while the drawing was looked at or printed: still closed at the end.
            result.outcome = FileOutcome::PrintFailed;
            result.reason = e.what();
            try {
                record(result);
            } catch (const HostRefused& titleRefused) {
                result.reason += std::string("; it could not be closed: ") + titleRefused.what();
            }
        } else {
            // The file went as its outcome says; only the title for closing it was refused.
            result.reason = std::string("it could not be closed: ") + e.what();
        }
    }
}

void PrintRun::printAllSheets(FileResult& result)
{
    // What failed is said however the walk ends: a refusal that ends it, or a stop.
    SheetFailures failures;
    const auto sayFailures = [&] {
        if (!failures.empty()) {
            result.reason += (result.reason.empty() ? "" : "; ") + failures.text();
        }
    };
    try {
        walkSheets(result, failures);
    } catch (const HostRefused&) {
        deliverHeldPages(result, failures);
        sayFailures();
        throw;
    }
    deliverHeldPages(result, failures);
    sayFailures();
}

void PrintRun::deliverHeldPages(FileResult& result, SheetFailures& failures)
{
    if (heldSheets_.empty()) {
        return;
    }
    const std::vector<std::string> held = std::exchange(heldSheets_, {});
    if (share_.waitTurn) {
        share_.waitTurn(result.index);
    }
    HeldPagesOutcome outcome;
    try {
        outcome = host_->DeliverHeldPages();
    } catch (const HostGone&) {
        throw;
    } catch (const HostRefused& e) {
        for (const std::string& sheet : held) {
            outcome.failures.emplace_back(sheet, e.what());
        }
    }
    for (const auto& [sheet, why] : outcome.failures) {
        failures.add(sheet, why);
        --result.sheetsPrinted;
    }
    for (const auto& [sheet, warning] : outcome.warnings) {
        result.warnings.push_back("sheet " + sheet + ": " + warning);
    }
}

void PrintRun::walkSheets(FileResult& result, SheetFailures& failures)
{
    rewindToFirstSheet();

    sheet_ = doc_->GetCurrentSheet();
    if (!sheet_) {
        throw HostRefused("the drawing has no current sheet");
    }
    std::string currentName = sheet_->GetName();
    std::string previousName;
    std::int16_t ordinal = 0;
    while (currentName != previousName) {
        if (ordinal > 0 && s_.stopBetweenSheets && stopRequested()) {
            result.reason =
                "stopped after " + std::to_string(result.sheetsPrinted) + " of its sheets";
            return;
        }
        status(std::string(texts::kPrintingPrefix) + currentName +
               std::string(texts::kPrintingSuffix));
        if (ordinal == kMaxSheets) {
            throw HostRefused("the drawing has more sheets than can be printed");
        }
        ++ordinal;
        // One sheet's failure is that sheet's: it is said, and the drawing's next sheet prints.
        // A sheet the run was told to leave out is stepped over, and said.
        const bool chosen = chosenSheets_.empty() ||
                            std::find(chosenSheets_.begin(), chosenSheets_.end(), currentName) !=
                                chosenSheets_.end();
        if (!chosen || !s_.sheets.takes(currentName)) {
            result.sheetsLeftOut.push_back(currentName);
        } else {
            try {
                SheetPlan plan =
                    SetupSheetPrint(doc_.get(), sheet_.get(), host_.get(), scale_, s_.settings);
                if (s_.dryRun) {
                    plan.sheet = currentName;
                    result.plans.push_back(std::move(plan));
                } else {
                    doc_->PrintOut2(ordinal, ordinal, s_.copies, false, "", scale_, false, "");
                    ++result.sheetsPrinted;
                    if (holding_) {
                        heldSheets_.push_back(currentName);
                    }
                }
                for (const std::string& warning : doc_->TakePrintWarnings()) {
                    result.warnings.push_back("sheet " + currentName + ": " + warning);
                }
            } catch (const HostNotWritten&) {
                throw;
            } catch (const HostRefused& e) {
                failures.add(currentName, e.what());
            }
        }
        previousName = std::move(currentName);
        currentName = stepToNextSheet(*doc_, sheet_);
    }
}

// Steps back until the current sheet stays the same: stepping back from the first sheet leaves
// it current, so its name repeats.
void PrintRun::rewindToFirstSheet()
{
    sheet_ = quillset::rewindToFirstSheet(*doc_);
}

void PrintRun::record(const FileResult& result)
{
    openedTitles_.push_back(doc_->GetTitle());
    openedPaths_.push_back(result.path);
    openedIndexes_.push_back(result.index);
}

void PrintRun::closeRecordedDocuments()
{
    for (std::size_t j = 0; j < openedTitles_.size(); ++j) {
        try {
            host_->QuitDoc(openedTitles_[j]);
            const std::vector<std::string> written = host_->TakeWrittenFiles();
            if (s_.observer) {
                s_.observer->documentClosed(openedIndexes_[j], written);
            }
        } catch (const HostNotWritten& e) {
            // Printed, but what was printed is lost: the file failed after all.
            FileResult lost;
            lost.path = openedPaths_[j];
            lost.index = openedIndexes_[j];
            lost.outcome = FileOutcome::PrintFailed;
            lost.reason = e.what();
            lost.revised = true;
            finishFile(std::move(lost));
        } catch (const HostRefused&) {
            // Already closed in the host (by the user, or as a duplicate): nothing left to do.
        }
    }
}

void PrintRun::finishFile(FileResult result)
{
    if (s_.observer) {
        s_.observer->fileFinished(result);
    }
    const bool failed = isFailure(result.outcome) || !result.reason.empty();
    if (!result.warnings.empty()) {
        warned_.push_back(result);
    }
    if (failed) {
        failures_.push_back(std::move(result));
    }
}

// The files from position from on were never handled, for the reason given where it is not a
// stop the caller asked for.
void PrintRun::reportInterrupted(std::int16_t from, std::int16_t n, const std::string& reason)
{
    if (!s_.observer) {
        return;
    }
    for (std::int16_t i = from; i < n; ++i) {
        if (!takes(i)) {
            continue;
        }
        FileResult notReached;
        notReached.path = s_.printList.entry(i);
        notReached.index = i;
        notReached.reason = reason;
        s_.observer->fileFinished(notReached);
    }
}

void PrintRun::advanceProgress()
{
    progress_ += 1.0f;
    s_.progress.setProgressValue(progress_);
}

}  // namespace

RunEnd RunPrintJob(const PrintRunServices& services)
{
    PrintRun run(services);
    return run.execute();
}

ShareEnd RunPrintShare(const PrintRunServices& services, const RunShare& share)
{
    RunShare taken = share;
    if (!taken.claim) {
        taken.claim = [](std::int16_t) { return true; };
    }
    PrintRun run(services, std::move(taken));
    const RunEnd end = run.execute();
    return run.takeShareEnd(end);
}

void showRunSummary(const PrintRunServices& services, const std::vector<FileResult>& failures,
                    const std::vector<FileResult>& warned)
{
    if (failures.empty() && warned.empty()) {
        return;
    }
    std::string message;
    if (!failures.empty()) {
        message = texts::kSummaryHeading;
        for (const FileResult& failure : failures) {
            message += "\n" + failure.path + ": " + failureText(failure);
        }
    }
    if (!warned.empty()) {
        message += (message.empty() ? "" : "\n\n") + std::string(texts::kWarningsHeading);
        for (const FileResult& file : warned) {
            message += "\n" + file.path + ": " + warningsText(file);
        }
    }
    if (const std::string closing =
            services.summaryClosing ? services.summaryClosing() : std::string();
        !closing.empty()) {
        message += "\n\n" + closing;
    }
    services.messages.showMessage(message);
}

std::string failureText(const FileResult& result)
{
    switch (result.outcome) {
        case FileOutcome::LoadFailed:
            return result.reason.empty() ? "could not be loaded"
                                         : "could not be loaded: " + result.reason;
        case FileOutcome::LoadedWithErrors:
            return result.reason.empty() ? "loaded with errors"
                                         : "loaded with errors; " + result.reason;
        case FileOutcome::PrintFailed:
            return "printing failed: " + result.reason;
        case FileOutcome::Printed:
        case FileOutcome::NotADrawing:
        case FileOutcome::Interrupted:
            break;
    }
    return result.reason;
}

std::string warningsText(const FileResult& result)
{
    std::string text;
    for (const std::string& warning : result.warnings) {
        text += (text.empty() ? "" : "; ") + warning;
    }
    return text;
}

}  // namespace quillset
