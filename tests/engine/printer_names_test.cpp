// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/printer_names.h"
#include "support/recording_run_services.h"

namespace quillset {
namespace {

using fakes::FixedCategorySettings;

// The known names include close pairs such as "PDF" and "PDF Set", and a lower-case "office", to
// test which name counts as closest.
const std::vector<std::string> kKnown{"PDF", "PDF Set", "Plotter", "Plotter/mono", "office"};

TEST(PrinterNames, UnknownNamesAreFoundOnceWithThePrinterTheyAreClosestTo)
{
    struct Case {
        std::string chosen;
        std::string closest;  // "-": the name is known
    };
    const std::vector<Case> cases{
        {"PDF Sett", "PDF Set"},  // a letter too many
        {"PD Set", "PDF Set"},    // a letter missing
        {"Plotler", "Plotter"},   // a letter changed
        {"OFFICE", "office"},     // only the case differs
        {"plotter/Mono", "Plotter/mono"},
        {"Plot", ""},  // too far from any
        {"PDF Set", "-"},
        {"Plotter/mono", "-"},
        {"", "-"},  // the host's default printer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        FixedCategorySettings settings;
        // Every size category gets the same name, which is reported once.
        settings.printers.fill(c.chosen);
        const std::vector<UnknownPrinter> unknown = findUnknownPrinters(settings, kKnown);
        // An empty name means the host's default printer and is never unknown. Case does count:
        // "OFFICE" is unknown, but its closest match is "office".
        if (c.closest == "-") {
            EXPECT_TRUE(unknown.empty());
            continue;
        }
        ASSERT_EQ(unknown.size(), 1u);  // the same name for every size is told once
        EXPECT_EQ(unknown[0].name, c.chosen);
        EXPECT_EQ(unknown[0].closest, c.closest);
    }
}

TEST(PrinterNames, TheTextNamesEachUnknownPrinterAndListsThoseThereAre)
{
    FixedCategorySettings settings;
    // "Plotler" is chosen twice but named once. The empty entry is skipped, and "Nowhere", close
    // to nothing, gets no suggestion.
    settings.printers = {"PDF", "Plotler", "Plotter", "Nowhere", "Plotler", ""};
    const std::vector<UnknownPrinter> unknown = findUnknownPrinters(settings, kKnown);
    EXPECT_EQ(unknownPrintersText(unknown, kKnown),
              "No printer is named \"Plotler\"; did you mean \"Plotter\"?\n"
              "No printer is named \"Nowhere\"\n"
              "The printers are: PDF, PDF Set, Plotter, Plotter/mono, office.");
    // With no known printers every chosen name is unknown, there is never a suggestion, and the
    // list line says there are none.
    EXPECT_EQ(unknownPrintersText(findUnknownPrinters(settings, {}), {}),
              "No printer is named \"PDF\"\nNo printer is named \"Plotler\"\n"
              "No printer is named \"Plotter\"\nNo printer is named \"Nowhere\"\n"
              "There are no printers.");
}

}  // namespace
}  // namespace quillset
