#include "print_run.h"

#include <limits>
#include <utility>

#include "print_run_texts.h"
#include "sheet_setup.h"

namespace quillset {
namespace {

// Build date code from which on the host offers the silent open.
constexpr std::int32_t kSilentOpenAfterDateCode = 1998165;
constexpr std::int32_t kOpenMode = 3;
constexpr std::int32_t kDrawingType = 3;
// Sheet positions are 16-bit; a host that claims more sheets than that is misbehaving.
constexpr int kMaxSheets = std::numeric_limits<std::int16_t>::max();

struct FileFailure {
    std::string path;
    std::string reason;
};

class PrintRun {
public:
    explicit PrintRun(const PrintRunServices& services) : s_(services) {}

    void execute();

private:
    void handleFile(const std::string& path);
    std::shared_ptr<HostDocument> load(const std::string& path);
    void printRecordedDrawing(const std::string& path);
    void printAllSheets();
    void rewindToFirstSheet();
    void record();
    void closeRecordedDocuments();
    void reportFailures();
    void advanceProgress();
    void status(std::string_view text) { s_.progress.setStatusText(std::string(text)); }

    const PrintRunServices& s_;
    std::shared_ptr<HostApplication> host_;
    std::vector<std::string> OpenedTitles;
    float progress_ = 0.0f;
    std::int32_t loadErrors_ = 0;  // handed to every silent open; set to 0 once per run
    double scale_ = 0.0;
    std::shared_ptr<HostDocument> doc_;
    std::shared_ptr<HostSheet> sheet_;
    bool recordedThisTurn_ = false;
    std::vector<FileFailure> failures_;
};

void PrintRun::execute()
{
    const std::int16_t n = s_.printList.count();
    if (n < 1) {
        s_.messages.showMessage(std::string(texts::kListEmpty));
        return;
    }
    status(texts::kStarting);
    try {
        host_ = s_.obtainHost ? s_.obtainHost() : nullptr;
    } catch (const HostGone&) {
        host_ = nullptr;
    } catch (const HostRefused&) {
        host_ = nullptr;
    }
    OpenedTitles.reserve(static_cast<std::size_t>(n) + 1);

    try {
        for (std::int16_t i = 0; i < n; ++i) {
            if (!host_) {
                s_.messages.showMessage(std::string(texts::kHostNotRunning));
                return;
            }
            handleFile(s_.printList.entry(i));
        }
        closeRecordedDocuments();
    } catch (const HostGone&) {
        // Nothing more can be loaded or closed; what is open stays open in the dead host.
        sheet_.reset();
        doc_.reset();
        host_.reset();
        s_.messages.showMessage(std::string(texts::kHostNotRunning));
        return;
    }
    host_.reset();
    reportFailures();
}

void PrintRun::handleFile(const std::string& path)
{
    status(texts::kLoadingFile);
    s_.progress.setItemText(path);

    doc_.reset();
    std::string refusal;
    try {
        doc_ = load(path);
    } catch (const HostRefused& e) {
        doc_.reset();
        refusal = e.what();
    }
    advanceProgress();

    if (!doc_) {
        status(texts::kErrorLoadingFile);
        if (refusal.empty() && host_) {
            refusal = host_->loadFailureReason(path);
        }
        failures_.push_back(
            {path, refusal.empty() ? "could not be loaded" : "could not be loaded: " + refusal});
    } else {
        printRecordedDrawing(path);
        doc_.reset();
    }
    status("");
    s_.progress.setItemText("");
}

std::shared_ptr<HostDocument> PrintRun::load(const std::string& path)
{
    if (host_->DateCode() > kSilentOpenAfterDateCode) {
        return host_->OpenDocSilent(path, kOpenMode, loadErrors_);
    }
    return host_->OpenDoc(path, kOpenMode);
}

// Handles a document that loaded: every outcome records it, so that it is closed at the end.
void PrintRun::printRecordedDrawing(const std::string& path)
{
    recordedThisTurn_ = false;
    try {
        if (loadErrors_ != 0) {
            status(texts::kErrorLoadingFile);
            record();
            failures_.push_back({path, "loaded with errors"});
        } else if (doc_->GetType() != kDrawingType) {
            record();
        } else {
            status(texts::kFileLoaded);
            printAllSheets();
            advanceProgress();
            record();
            sheet_.reset();
        }
    } catch (const HostRefused& e) {
        sheet_.reset();
        status(texts::kErrorPrintingFile);
        std::string reason = std::string("printing failed: ") + e.what();
        if (!recordedThisTurn_) {
            try {
                record();
            } catch (const HostRefused& titleRefused) {
                reason += std::string("; it could not be closed: ") + titleRefused.what();
            }
        }
        failures_.push_back({path, std::move(reason)});
    }
}

void PrintRun::printAllSheets()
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
        status(std::string(texts::kPrintingPrefix) + currentName +
               std::string(texts::kPrintingSuffix));
        SetupSheetPrint(doc_.get(), sheet_.get(), host_.get(), scale_, s_.settings);
        if (ordinal == kMaxSheets) {
            throw HostRefused("the drawing has more sheets than can be printed");
        }
        ++ordinal;
        doc_->PrintOut2(ordinal, ordinal, 1, false, "", scale_, false, "");
        previousName = std::move(currentName);
        currentName.clear();

        doc_->SheetNext();
        sheet_.reset();
        sheet_ = doc_->GetCurrentSheet();
        if (sheet_) {
            currentName = sheet_->GetName();
        }
    }
}

// Steps back until the current sheet stays the same: stepping back from the first sheet leaves
// it current, so its name repeats.
void PrintRun::rewindToFirstSheet()
{
    sheet_ = doc_->GetCurrentSheet();
    if (!sheet_) {
        throw HostRefused("the drawing has no current sheet");
    }
    std::string currentName = sheet_->GetName();
    std::string previousName;
    for (int steps = 0;; ++steps) {
        if (steps > kMaxSheets) {
            throw HostRefused("the drawing has more sheets than can be printed");
        }
        doc_->SheetPrevious();
        sheet_.reset();
        sheet_ = doc_->GetCurrentSheet();
        if (sheet_) {
            previousName = sheet_->GetName();
        }
        if (previousName == currentName) {
            break;
        }
        currentName = std::move(previousName);
        previousName.clear();
    }
}

void PrintRun::record()
{
    OpenedTitles.push_back(doc_->GetTitle());
    recordedThisTurn_ = true;
}

void PrintRun::closeRecordedDocuments()
{
    for (const std::string& title : OpenedTitles) {
        try {
            host_->QuitDoc(title);
        } catch (const HostRefused&) {
            // Already closed in the host (by the user, or as a duplicate): nothing left to do.
        }
    }
}

void PrintRun::reportFailures()
{
    if (failures_.empty()) {
        return;
    }
    std::string message(texts::kSummaryHeading);
    for (const FileFailure& failure : failures_) {
        message += "\n" + failure.path + ": " + failure.reason;
    }
    s_.messages.showMessage(message);
}

void PrintRun::advanceProgress()
{
    progress_ += 1.0f;
    s_.progress.setProgressValue(progress_);
}

}  // namespace

void RunPrintJob(const PrintRunServices& services)
{
    PrintRun run(services);
    run.execute();
}

}  // namespace quillset
