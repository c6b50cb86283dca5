// SPDX-License-Identifier: Apache-2.0
#include "engine/sheet_failures.h"

#include <algorithm>

namespace quillset {
namespace {

// Past this many names a group's list ends with a count of the rest: 600 sheets show four names
// and "596 more". Only groups of two or more sheets list names at all.
constexpr std::size_t kNamesShown = 4;

}  // namespace

void SheetFailures::add(const std::string& sheet, const std::string& reason)
{
    // Reasons are matched by exact text, so the same cause worded two ways makes two groups.
    // Appending new reasons at the end keeps the first-seen order that text() follows.
    const auto same = std::find_if(reasons_.begin(), reasons_.end(),
                                   [&](const auto& entry) { return entry.first == reason; });
    if (same != reasons_.end()) {
        // A sheet added twice under one reason is listed and counted twice.
        same->second.push_back(sheet);
    } else {
        reasons_.push_back({reason, {sheet}});
    }
}

std::string SheetFailures::text() const
{
    std::string out;
    for (const auto& [reason, sheets] : reasons_) {
        out += out.empty() ? "" : "; ";
        // A lone sheet reads "sheet X: why", with no count and no parentheses.
        if (sheets.size() == 1) {
            out += "sheet " + sheets.front() + ": " + reason;
            continue;
        }
        std::string names;
        for (std::size_t i = 0; i < std::min(sheets.size(), kNamesShown); ++i) {
            names += (i == 0 ? "" : ", ") + sheets[i];
        }
        // Six sheets give "6 sheets (A, B, C, D and 2 more): why".
        if (sheets.size() > kNamesShown) {
            names += " and " + std::to_string(sheets.size() - kNamesShown) + " more";
        }
        out += std::to_string(sheets.size()) + " sheets (" + names + "): " + reason;
    }
    return out;
}

}  // namespace quillset
