// SPDX-License-Identifier: Apache-2.0
#include "paper_choice.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace quillset {
namespace {

// Multiplier that turns an "in" size into millimetres: 22x34in becomes 558.8 by 863.6.
constexpr double kMmPerInch = 25.4;
// Far beyond any paper, near enough that a side in tenths of a millimetre stays a 32-bit number.
constexpr double kLargestSideMm = 100000.0;

// Lower-cases each byte through unsigned char, so bytes above 127 do not reach tolower as negative
// values.
std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A positive decimal number written with a point, the whole text.
std::optional<double> numberOf(std::string_view text)
{
    // The text must start with a digit, so a sign, a leading point or a blank is refused before
    // from_chars runs: "0.5" passes, while ".5" and "-1" do not.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) != 0)) {
        return std::nullopt;
    }
    double value = 0.0;
    // The fixed format reads digits with an optional point and no exponent, and from_chars reads
    // the same in every locale.
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The whole text must be read and the value must be finite and above zero: "1.5.2" stops
    // before ".2", and "0" or "0.0" fail the positive test.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        !(value > 0.0)) {
        return std::nullopt;
    }
    return value;
}

// The size at the end of a name: "_594x841mm" or "_22x34in".
std::optional<PaperChoice> namedBySize(std::string_view text)
{
    // The last underscore splits the name from the size, so the underscores inside "iso_a1" stay
    // with the name; an underscore in first place leaves no name and is refused.
    const std::size_t underscore = text.rfind('_');
    if (underscore == std::string_view::npos || underscore == 0) {
        return std::nullopt;
    }
    std::string_view size = text.substr(underscore + 1);
    double unitMm = 0.0;
    // Both unit tests need more than two characters, so a bare "mm" or "in" with no digits before
    // it is refused here.
    if (size.size() > 2 && size.substr(size.size() - 2) == "mm") {
        unitMm = 1.0;
    } else if (size.size() > 2 && size.substr(size.size() - 2) == "in") {
        unitMm = kMmPerInch;
    } else {
        return std::nullopt;
    }
    size.remove_suffix(2);
    // The first x splits the size: "594x841" gives "594" and "841"; a second x stays in the
    // length, where numberOf refuses it.
    const std::size_t times = size.find('x');
    if (times == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<double> width = numberOf(size.substr(0, times));
    const std::optional<double> length = numberOf(size.substr(times + 1));
    // The limit is checked after conversion: 3937in is 99999.8 mm and passes, 3938in is 100025.2
    // mm and fails.
    if (!width || !length || *width * unitMm > kLargestSideMm ||
        *length * unitMm > kLargestSideMm) {
        return std::nullopt;
    }
    // The name kept is the whole text as given, not lowered, and both sides are in millimetres:
    // na_d_22x34in gives 558.8 by 863.6.
    return PaperChoice{PaperChoiceKind::Named, std::string(text), *width * unitMm,
                       *length * unitMm};
}

}  // namespace

const std::vector<CommonPaper>& commonPapers()
{
    // Built once, on the first call, as a function-local static, and returned by reference; every
    // stored name ends in a size that namedBySize reads.
    static const std::vector<CommonPaper> papers{
        {"letter", "Letter", "na_letter_8.5x11in"},
        {"legal", "Legal", "na_legal_8.5x14in"},
        {"tabloid", "Tabloid (11 x 17 in)", "na_ledger_11x17in"},
        {"a4", "ISO A4", "iso_a4_210x297mm"},
        {"a3", "ISO A3", "iso_a3_297x420mm"},
        {"a2", "ISO A2", "iso_a2_420x594mm"},
        {"a1", "ISO A1", "iso_a1_594x841mm"},
        {"a0", "ISO A0", "iso_a0_841x1189mm"},
        {"ansi-c", "ANSI C (17 x 22 in)", "na_c_17x22in"},
        {"ansi-d", "ANSI D (22 x 34 in)", "na_d_22x34in"},
        {"ansi-e", "ANSI E (34 x 44 in)", "na_e_34x44in"},
        {"arch-d", "ARCH D (24 x 36 in)", "na_arch-d_24x36in"},
        {"arch-e", "ARCH E (36 x 48 in)", "na_arch-e_36x48in"},
    };
    return papers;
}

std::optional<PaperChoice> parsePaperText(std::string_view text)
{
    if (text.empty()) {
        // Empty text gives a default PaperChoice: kind Usual, no name, zero sides.
        return PaperChoice{};
    }
    const std::string key = lowered(text);
    // Only the lowered text is matched against "own" and the short names, so "OWN" and "A1" match;
    // the fallback below reads the text as given, so an upper-case "MM" suffix is refused.
    if (key == kSheetOwnPaper) {
        return PaperChoice{PaperChoiceKind::SheetOwn, {}, 0.0, 0.0};
    }
    for (const CommonPaper& paper : commonPapers()) {
        if (key == paper.shortName) {
            // A short name is read through its stored name, so the result carries that name and
            // its sides: "A1" gives iso_a1_594x841mm, 594 by 841.
            return namedBySize(paper.stored);
        }
    }
    return namedBySize(text);
}

std::string paperTextFor(std::string_view name, double widthMm, double lengthMm)
{
    // Written with a point in every locale, as it is read.
    const auto number = [](double value) {
        // In general format with six significant digits, 594 is written "594" and 210.25 is
        // written "210.25", with no trailing zeros.
        char digits[32];
        const auto result =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
        return std::string(digits, result.ptr);
    };
    std::string text(name);
    // The name keeps to what a name that ends in its size may hold.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '_' || c == ' '; }, '-');
    return text + '_' + number(widthMm) + 'x' + number(lengthMm) + "mm";
}

}  // namespace quillset
