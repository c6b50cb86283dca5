// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The drawing application's automation objects as the print run sees them. Every reference
// handed out may be null. A member either returns its result or throws one of the two failures
// below; the print run treats them differently.

namespace quillset {

// Any failure of a call to the host.
class HostFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host answered, but refused this one call (an unknown printer, a closed document, ...).
class HostRefused : public HostFailure {
public:
    using HostFailure::HostFailure;
};

// The host closed a document, but what was printed from it could not be written (a set of
// pages bound into one file when the document closes).
class HostNotWritten : public HostRefused {
public:
    using HostRefused::HostRefused;
};

// The host can no longer be reached: it exited, crashed or stopped answering.
class HostGone : public HostFailure {
public:
    using HostFailure::HostFailure;
};

class HostSheet {
public:
    virtual ~HostSheet() = default;

    virtual std::string GetName() = 0;
    // Element 0 is the sheet's paper-size code.
    virtual std::vector<std::int32_t> GetProperties() = 0;
};

class HostDocument {
public:
    virtual ~HostDocument() = default;

    virtual std::int32_t GetType() = 0;
    virtual std::string GetTitle() = 0;
    virtual std::shared_ptr<HostSheet> GetCurrentSheet() = 0;
    virtual void SheetPrevious() = 0;
    virtual void SheetNext() = 0;
    // Selector 0 sets the paper code, selector 1 the orientation; both stay on the document.
    virtual void PrintSetup(std::int16_t selector, std::int32_t value) = 0;
    // Prints the current sheet. A scale of 0 fits the sheet to the page.
    virtual void PrintOut2(std::int16_t fromSheet, std::int16_t toSheet, std::int16_t copies,
                           bool collate, const std::string& printFile, double scale,
                           bool printToFile, const std::string& options) = 0;
    // What the pages printed since this was last asked left out or showed blank, in the host's
    // words, where the host says so; a host that does not says nothing.
    virtual std::vector<std::string> TakePrintWarnings() { return {}; }
};

// What became of the pages a caller held once they were delivered, by the name of the sheet
// each was printed from, in the order they were printed.
struct HeldPagesOutcome {
    std::vector<std::pair<std::string, std::string>> failures;  // a sheet, and why it did not print
    std::vector<std::pair<std::string, std::string>> warnings;  // a sheet, and what it left out
};

class HostApplication {
public:
    virtual ~HostApplication() = default;

    virtual std::int32_t DateCode() = 0;
    // loadErrors is written by the host: non-zero when loading had errors.
    virtual std::shared_ptr<HostDocument> OpenDocSilent(const std::string& path, std::int32_t mode,
                                                        std::int32_t& loadErrors) = 0;
    virtual std::shared_ptr<HostDocument> OpenDoc(const std::string& path, std::int32_t mode) = 0;
    // Later print-outs use this printer until it is set again.
    virtual void ActivePrinter(const std::string& printerName) = 0;
    virtual void QuitDoc(const std::string& title) = 0;

    // Why the last open of path loaded nothing, when the host said so; empty otherwise. Asks
    // the host nothing: the reason came with the open call.
    virtual std::string loadFailureReason(const std::string& /*path*/) { return {}; }
    // The files the host's own printers wrote for this caller since this was last asked (its
    // PDF files), where the host says so; a host that does not says nothing.
    virtual std::vector<std::string> TakeWrittenFiles() { return {}; }
    // Whether the pages this caller prints are drawn and then held, not delivered, until it asks
    // with DeliverHeldPages: one of several runs printing a list side by side delivers each
    // drawing's pages in the list's order. False where the host cannot hold them. While it
    // holds, what a page left out is told by DeliverHeldPages, not by TakePrintWarnings.
    virtual bool HoldPages(bool /*hold*/) { return false; }
    // Delivers the pages held, in the order printed, and says what became of them.
    virtual HeldPagesOutcome DeliverHeldPages() { return {}; }
};

// Attaches to the running host or starts one; yields null when neither works.
using HostObtainer = std::function<std::shared_ptr<HostApplication>()>;

}  // namespace quillset
