// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quillset {

// The sheets of one drawing that failed, gathered by reason, so that a reason many sheets share
// (a full disk, a printer gone) is said once, with how many sheets it cost.
class SheetFailures {
public:
    void add(const std::string& sheet, const std::string& reason);
    bool empty() const { return reasons_.empty(); }
    // "sheet A: why" for one sheet; "3 sheets (A, B, C): why" for a few; past four names,
    // "600 sheets (A, B, C, D and 596 more): why". Reasons in the order they first came.
    std::string text() const;

private:
    std::vector<std::pair<std::string, std::vector<std::string>>> reasons_;
};

}  // namespace quillset
