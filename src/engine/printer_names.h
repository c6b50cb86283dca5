// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/run_interfaces.h"

// The printers a run is set to use, checked against those there are before anything prints:
// a misspelt name would otherwise fail every file of the run, one by one.

namespace quillset {

struct UnknownPrinter {
    std::string name;
    // A printer there is whose name differs only in case or by one letter; empty when none.
    std::string closest;
};

// The printers the settings name for any size that are not among the known ones, each once, in
// the order of the sizes. A size without a printer uses the host's default and is not checked.
std::vector<UnknownPrinter> findUnknownPrinters(const CategorySettingsSource& settings,
                                                const std::vector<std::string>& known);

// What the user is told: each unknown name with its closest printer, and the printers there are.
std::string unknownPrintersText(const std::vector<UnknownPrinter>& unknown,
                                const std::vector<std::string>& known);

// The check a run makes before it starts. The print system is asked for its printers only when
// the settings name one that is not the host's own; listAll gives every printer there is, or
// nothing when the print system did not answer in time, and then nothing is checked.
struct PrinterCheck {
    std::string problem;      // what to tell the user; empty when every name is known
    bool unanswered = false;  // the print system was asked and did not answer
};
PrinterCheck checkPrinters(const CategorySettingsSource& settings,
                           const std::vector<std::string>& hostPrinters,
                           const std::function<std::optional<std::vector<std::string>>()>& listAll);

}  // namespace quillset
