// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/print_run.h"

// One of several print runs that go through the same list at once: what each takes of the list,
// and what it hands back for the summary of the whole.

namespace quillset {

// How this run shares the list with the others.
struct RunShare {
    // Whether this run takes the entry at index: asked in list order for every entry the run
    // comes to, and for every entry still left when it ends early. True for exactly one run an
    // entry.
    std::function<bool(std::int16_t index)> claim;
    // Returns once every entry before this one is reported: its pages, held by the host as they
    // were printed, are delivered then, so that they reach their printers in list order.
    std::function<void(std::int16_t index)> waitTurn;
};

struct ShareEnd {
    RunEnd end = RunEnd::Finished;
    std::vector<FileResult> failures;  // as the run met them: its files in list order, then
                                       // those its closing revised
    std::vector<FileResult> warned;    // printed sheets that left something out
};

// Handles the entries the share's claim gives this run as RunPrintJob handles a list, with the
// host holding each drawing's pages until its turn, and closes the documents it recorded; tells the
// observer of every file and every closing, but neither says the run ended nor sums it up: both are
// the whole run's.
ShareEnd RunPrintShare(const PrintRunServices& services, const RunShare& share);

// Shows the summary at a run's end where there is one: the failures, then the warnings, then
// the services' closing paragraph, asked only then.
void showRunSummary(const PrintRunServices& services, const std::vector<FileResult>& failures,
                    const std::vector<FileResult>& warned);

}  // namespace quillset
