// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillset {

// Which sheets a run prints, by name: every sheet when no pattern is given, else those a
// pattern matches. A pattern is a name or a glob ('*' any run of characters, '?' any one),
// matched whole and without regard to the case of ASCII letters.
class SheetFilter {
public:
    SheetFilter() = default;
    explicit SheetFilter(std::vector<std::string> patterns) : patterns_(std::move(patterns)) {}

    bool takesAll() const { return patterns_.empty(); }
    bool takes(std::string_view sheetName) const;

private:
    std::vector<std::string> patterns_;
};

// Whether text matches the glob pattern as a whole, ASCII letters of either case alike.
bool globMatches(std::string_view pattern, std::string_view text);

}  // namespace quillset
