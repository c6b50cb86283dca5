// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/size_category.h"

// What the print run needs from the windows, each behind a narrow interface so the run can be
// driven by tests and by the real windows alike.

namespace quillset {

// The ordered file paths the user collected.
class PrintListSource {
public:
    virtual ~PrintListSource() = default;
    virtual std::int16_t count() const = 0;
    virtual std::string entry(std::int16_t index) const = 0;
    // The names of the entry's sheets the user chose to print; empty for every sheet.
    virtual std::vector<std::string> chosenSheets(std::int16_t) const { return {}; }
};

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void setStatusText(const std::string& text) = 0;
    virtual void setItemText(const std::string& text) = 0;
    virtual void setProgressValue(float value) = 0;
};

// The live printer and scale texts of each size category, read at the moment of the call.
class CategorySettingsSource {
public:
    virtual ~CategorySettingsSource() = default;
    virtual std::string printerText(SizeCategory category) const = 0;
    virtual std::string scaleText(SizeCategory category) const = 0;
    // The category's paper (paper_choice.h); empty for the paper the size always printed on.
    virtual std::string paperText(SizeCategory) const { return {}; }
};

// What became of one listed file in a run.
enum class FileOutcome {
    Printed,           // every sheet printed
    NotADrawing,       // loaded, skipped without printing
    LoadFailed,        // the host loaded nothing
    LoadedWithErrors,  // loaded with errors, not printed
    PrintFailed,       // the host refused a call while the file was handled
    Interrupted,       // never handled: the run was stopped or the host went away first
};

// Whether a file with this outcome failed: it did not load, loaded with errors, or did not print.
constexpr bool isFailure(FileOutcome outcome)
{
    return outcome == FileOutcome::LoadFailed || outcome == FileOutcome::LoadedWithErrors ||
           outcome == FileOutcome::PrintFailed;
}

// What one sheet prints with, in words a person reads in a dry run's list.
struct SheetPlan {
    std::string sheet;        // its name
    std::string sizeCaption;  // its size category's: "D-Size Sheets"
    std::string printer;      // as the settings name it; empty: the host's active printer
    std::string paper;        // "Letter", "11 x 17", "its own size", a paper's name, "as drawn"
    std::string orientation;  // "portrait", "landscape", or "as the sheet stands"
    double scale = 0.0;       // 0: fitted to the page
};

struct FileResult {
    std::string path;
    std::int16_t index = -1;  // its place in the list
    FileOutcome outcome = FileOutcome::Interrupted;
    int sheetsPrinted = 0;
    std::string reason;  // why it failed; empty for a file that printed or was skipped
    // A later word on a file already reported: printed, what was printed could not be written
    // when its document closed.
    bool revised = false;
    // What its printed sheets left out or showed blank, each "sheet NAME: what".
    std::vector<std::string> warnings;
    // In a dry run: what each sheet would print with, in order.
    std::vector<SheetPlan> plans;
    // The sheets the run was told not to print, by name, in order.
    std::vector<std::string> sheetsLeftOut;
    // The files the host wrote for its pages while it was handled (the PDF printers').
    std::vector<std::string> written;
};

// Hears of every file as the run finishes it, for callers that report more than the summary.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void fileFinished(const FileResult& result) = 0;
    // A document the run recorded was closed at its end, the index-th of the list; written: the
    // files its closing wrote (a PDF set binds its pages then). A document whose closing lost
    // what it printed is a revised fileFinished instead.
    virtual void documentClosed(std::int16_t /*index*/, const std::vector<std::string>& /*written*/)
    {}
    // Every file is done and every document closed (its PDF set written): said before any
    // summary, which waits for the user.
    virtual void runEnded() {}
};

// A message box with an OK button titled with the application title.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void showMessage(const std::string& text) = 0;
};

}  // namespace quillset
