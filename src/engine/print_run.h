// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "engine/host.h"
#include "engine/run_interfaces.h"
#include "engine/sheet_filter.h"

namespace quillset {

// Everything one print run talks to.
struct PrintRunServices {
    PrintRunServices(const PrintListSource& printList, ProgressSink& progress,
                     const CategorySettingsSource& settings, MessageSink& messages,
                     HostObtainer obtainHost, RunObserver* observer = nullptr,
                     std::function<bool()> stopRequested = {})
        : printList(printList),
          progress(progress),
          settings(settings),
          messages(messages),
          obtainHost(std::move(obtainHost)),
          observer(observer),
          stopRequested(std::move(stopRequested))
    {}

    const PrintListSource& printList;
    ProgressSink& progress;
    const CategorySettingsSource& settings;
    MessageSink& messages;
    HostObtainer obtainHost;
    // Optional: told of every file as it is finished.
    RunObserver* observer;
    // Optional: asked before each file; true ends the run there as if the list ended, and the
    // files not reached are reported interrupted.
    std::function<bool()> stopRequested;
    // Whether stopRequested is asked before each sheet too, so that a stop waits for the page in
    // progress only (the window's), not for the rest of the drawing (the console's).
    bool stopBetweenSheets = false;
    // How many copies of every page the host prints: 1 to kMaxCopies.
    std::int16_t copies = 1;
    // Sets every sheet up and says what it would print with (FileResult::plans), printing
    // nothing.
    bool dryRun = false;
    // The sheets to print; every sheet by default.
    SheetFilter sheets;
    // Optional: a closing paragraph for the summary, asked when the summary is shown (what
    // printed and where, where nothing else told the user).
    std::function<std::string()> summaryClosing;
};

inline constexpr std::int16_t kMaxCopies = 999;

enum class RunEnd {
    Finished,        // every file was handled (or the run was stopped between files)
    Stopped,         // stopped when asked: what was recorded is closed, nothing is summed up
    EmptyList,       // nothing listed; the host was not contacted
    HostNotRunning,  // the host could not be obtained or went away
};

// Loads every listed file in the host, prints every sheet of every drawing with the settings of
// the sheet's size category, reports progress, and closes every document it recorded. Returns
// when the list is done or the run is abandoned because the host is not there.
RunEnd RunPrintJob(const PrintRunServices& services);

// How the run's summary names what became of a file that was not printed.
std::string failureText(const FileResult& result);
// What a file's printed sheets left out, as the summary says it: "sheet A: ...; sheet B: ...".
std::string warningsText(const FileResult& result);

}  // namespace quillset
