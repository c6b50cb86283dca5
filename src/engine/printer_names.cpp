// SPDX-License-Identifier: Apache-2.0
#include "printer_names.h"

#include <algorithm>
#include <cctype>

#include "engine/size_category.h"

namespace quillset {
namespace {

// The char goes through unsigned char because std::tolower on a negative value is undefined; only
// single-byte case in the current C locale is folded.
char folded(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Whether the two names are one edit (a letter changed, added or left out) apart, or equal,
// ignoring case.
bool withinOneEdit(const std::string& a, const std::string& b)
{
    // Examples: "Lasr" and "Laser" stop at i=3 with skip=0, comparing "r" with "r": true. "HP1"
    // and "hp2" stop at i=2 with skip=1, comparing two empty tails: true. "Plotter" and "plotr"
    // differ in length by 2: false.
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    if (longer.size() - shorter.size() > 1) {
        return false;
    }
    std::size_t i = 0;
    while (i < shorter.size() && folded(shorter[i]) == folded(longer[i])) {
        ++i;
    }
    // After the first difference the rest must match, shifted by one where a letter is
    // missing.
    const std::size_t skip = longer.size() > shorter.size() ? 0 : 1;
    // std::min keeps each start inside its string when the prefix loop ran to the end of the
    // shorter name, as it does for equal names or for one extra letter at the end.
    return std::equal(
        shorter.begin() + static_cast<std::ptrdiff_t>(std::min(i + skip, shorter.size())),
        shorter.end(), longer.begin() + static_cast<std::ptrdiff_t>(std::min(i + 1, longer.size())),
        longer.end(), [](char x, char y) { return folded(x) == folded(y); });
}

// A match that differs only in case wins over one a letter apart; otherwise the first within one
// edit in the order of known; empty when there is none.
std::string closestOf(const std::string& name, const std::vector<std::string>& known)
{
    const auto sameButCase = std::find_if(known.begin(), known.end(), [&](const std::string& k) {
        return k.size() == name.size() &&
               std::equal(k.begin(), k.end(), name.begin(),
                          [](char x, char y) { return folded(x) == folded(y); });
    });
    if (sameButCase != known.end()) {
        return *sameButCase;
    }
    const auto near = std::find_if(known.begin(), known.end(),
                                   [&](const std::string& k) { return withinOneEdit(name, k); });
    return near != known.end() ? *near : std::string();
}

}  // namespace

std::vector<UnknownPrinter> findUnknownPrinters(const CategorySettingsSource& settings,
                                                const std::vector<std::string>& known)
{
    std::vector<UnknownPrinter> unknown;
    for (const SizeCategoryInfo& info : kSizeCategories) {
        const std::string name = settings.printerText(info.category);
        // The comparison is exact, so a name that differs only in case is unknown, and closestOf
        // then offers the known spelling.
        const bool listed = std::find(known.begin(), known.end(), name) != known.end();
        const bool told =
            std::any_of(unknown.begin(), unknown.end(),
                        [&name](const UnknownPrinter& printer) { return printer.name == name; });
        // An empty name means the host's default printer and is not checked; a name already
        // reported for another size is not repeated.
        if (!name.empty() && !listed && !told) {
            unknown.push_back({name, closestOf(name, known)});
        }
    }
    return unknown;
}

std::string unknownPrintersText(const std::vector<UnknownPrinter>& unknown,
                                const std::vector<std::string>& known)
{
    std::string text;
    for (const UnknownPrinter& printer : unknown) {
        text += "No printer is named \"" + printer.name + "\"";
        if (!printer.closest.empty()) {
            text += "; did you mean \"" + printer.closest + "\"?";
        }
        text += "\n";
    }
    // With no known printers nothing can be suggested, and the list sentence is replaced.
    if (known.empty()) {
        return text + "There are no printers.";
    }
    text += "The printers are: ";
    for (std::size_t i = 0; i < known.size(); ++i) {
        text += (i == 0 ? "" : ", ") + known[i];
    }
    return text + ".";
}

PrinterCheck checkPrinters(const CategorySettingsSource& settings,
                           const std::vector<std::string>& hostPrinters,
                           const std::function<std::optional<std::vector<std::string>>()>& listAll)
{
    // The host's own list is tried first; when every name is found there, listAll is never called
    // and the problem stays empty.
    if (findUnknownPrinters(settings, hostPrinters).empty()) {
        return {};
    }
    const std::optional<std::vector<std::string>> known = listAll();
    // No answer from the print system leaves the problem empty and marks the check unanswered.
    if (!known) {
        return {{}, true};
    }
    const std::vector<UnknownPrinter> unknown = findUnknownPrinters(settings, *known);
    // A name the host lacks but the print system knows passes here, so the problem can still be
    // empty.
    return {unknown.empty() ? std::string() : unknownPrintersText(unknown, *known), false};
}

}  // namespace quillset
