// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The paper a size category prints on, as its setting says: the host's usual paper for the
// size, the sheet's own size, or a named paper. A named paper is kept by a name that says its
// size at the end ("iso_a1_594x841mm", "na_d_22x34in", "A1_594x841mm"), as printing systems
// name papers, so that any paper a printer lists can be kept and sent on.

namespace quillset {

enum class PaperChoiceKind {
    Usual,     // the paper the size category has always printed on
    SheetOwn,  // the sheet's own size at its scale
    Named,     // a paper of a size
};

struct PaperChoice {
    PaperChoiceKind kind = PaperChoiceKind::Usual;
    std::string name;  // for Named: as stored
    double widthMm = 0.0;
    double lengthMm = 0.0;
};

// The setting text that chooses the sheet's own size.
inline constexpr std::string_view kSheetOwnPaper = "own";

// A paper every printer is offered by: its short name, what a person reads, and its stored name.
struct CommonPaper {
    std::string_view shortName;  // as --paper takes it: "a1", "ansi-d"
    std::string_view caption;    // "ISO A1"
    std::string_view stored;     // "iso_a1_594x841mm"
};
const std::vector<CommonPaper>& commonPapers();

// What a setting text chooses: empty is the usual paper, "own" the sheet's own size, a common
// paper's short name or any name that ends in its size a named paper (common short names are
// read without regard to case). Nullopt for a text that is none of these.
std::optional<PaperChoice> parsePaperText(std::string_view text);

// The stored text of a paper of this size under this name: "A1_594x841mm".
std::string paperTextFor(std::string_view name, double widthMm, double lengthMm);

}  // namespace quillset
