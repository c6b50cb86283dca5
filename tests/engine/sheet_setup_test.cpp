// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/paper_choice.h"
#include "engine/sheet_setup.h"
#include "support/fake_host.h"
#include "support/recording_run_services.h"

namespace quillset {
namespace {

using fakes::FakeHost;
using fakes::FixedCategorySettings;

// Opens a one-sheet drawing with the chosen paper code. It gives category i the printer "P<i>" and
// the scale "<i>.5", so each expected call shows which category was applied.
struct SheetFixture {
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    std::shared_ptr<HostDocument> doc;
    std::shared_ptr<HostSheet> sheet;
    FixedCategorySettings settings;

    explicit SheetFixture(std::int32_t paperCode)
    {
        host->files["/d/x.drw"] = {{{"S", paperCode}}};
        // Opening records calls on the host. They are cleared at the end so that only calls made
        // by SetupSheetPrint remain.
        doc = host->OpenDoc("/d/x.drw", 3);
        sheet = doc->GetCurrentSheet();
        for (int i = 0; i < kSizeCategoryCount; ++i) {
            // Appended rather than "P" + ..., which GCC 12 misreads as overlapping at -O3.
            settings.printers[i] = std::string("P").append(std::to_string(i));
            settings.scales[i] = std::to_string(i) + ".5";
        }
        host->calls.clear();
    }

    // The calls that change the host, in order.
    std::vector<std::string> effects() const
    {
        std::vector<std::string> out;
        for (const std::string& call : host->calls) {
            if (call.rfind("ActivePrinter", 0) == 0 || call.rfind("PrintSetup", 0) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }
};

TEST(SetupSheetPrint, AppliesTheSettingsOfTheSheetsCategory)
{
    const struct {
        std::int32_t paperCode;
        double scale;
        // Paper codes 0 and 1 use category 0 with PrintSetup(0,1), and code 1 alone gets
        // orientation 1. Codes 2 to 5 use categories 1 to 4 with PrintSetup(0,17) and orientation
        // 2. For example, code 3 gives printer P2 and scale 2.5. Any other code, including 12 and
        // -1, takes the last category, which sets only the printer.
        std::vector<std::string> effects;
    } cases[] = {
        {0, 0.5, {"ActivePrinter(P0)", "PrintSetup(0,1)", "PrintSetup(1,2)"}},
        {1, 0.5, {"ActivePrinter(P0)", "PrintSetup(0,1)", "PrintSetup(1,1)"}},
        {2, 1.5, {"ActivePrinter(P1)", "PrintSetup(0,17)", "PrintSetup(1,2)"}},
        {3, 2.5, {"ActivePrinter(P2)", "PrintSetup(0,17)", "PrintSetup(1,2)"}},
        {4, 3.5, {"ActivePrinter(P3)", "PrintSetup(0,17)", "PrintSetup(1,2)"}},
        {5, 4.5, {"ActivePrinter(P4)", "PrintSetup(0,17)", "PrintSetup(1,2)"}},
        {6, 5.5, {"ActivePrinter(P5)"}},
        {12, 5.5, {"ActivePrinter(P5)"}},
        {-1, 5.5, {"ActivePrinter(P5)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paperCode);
        SheetFixture s(c.paperCode);
        // Starting from -1 shows that SetupSheetPrint writes the scale in every case.
        double scale = -1.0;
        SetupSheetPrint(s.doc.get(), s.sheet.get(), s.host.get(), scale, s.settings);
        EXPECT_DOUBLE_EQ(scale, c.scale);
        EXPECT_EQ(s.effects(), c.effects);
    }
}

TEST(SetupSheetPrint, APaperSettingChoosesTheSheetsOwnSizeOrAPaperBySize)
{
    const struct {
        const char* text;
        // A named size is sent as width and length in tenths of a millimetre, followed by
        // PrintSetup(0,256). For example, iso_a1 at 594 by 841 mm becomes 5940 and 8410.
        std::vector<std::string> setup;
    } cases[] = {
        {"", {"PrintSetup(0,17)", "PrintSetup(1,2)"}},  // the D sheet's usual 11 x 17
        {"own", {"PrintSetup(0,0)", "PrintSetup(1,0)"}},
        {"OWN", {"PrintSetup(0,0)", "PrintSetup(1,0)"}},
        {"ansi-d",
         {"PrintSetup(2,5588)", "PrintSetup(3,8636)", "PrintSetup(0,256)", "PrintSetup(1,0)"}},
        {"iso_a1_594x841mm",
         {"PrintSetup(2,5940)", "PrintSetup(3,8410)", "PrintSetup(0,256)", "PrintSetup(1,0)"}},
        {"Custom-36x48in_914.4x1219.2mm",
         {"PrintSetup(2,9144)", "PrintSetup(3,12192)", "PrintSetup(0,256)", "PrintSetup(1,0)"}},
        // A text that names no paper prints on the usual one, as a scale that is no number fits.
        {"d-size", {"PrintSetup(0,17)", "PrintSetup(1,2)"}},
        {"x_0x5mm", {"PrintSetup(0,17)", "PrintSetup(1,2)"}},
        {"x_1e300x5mm", {"PrintSetup(0,17)", "PrintSetup(1,2)"}},
        {"x_5x200000mm", {"PrintSetup(0,17)", "PrintSetup(1,2)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SheetFixture s(4);
        // Paper code 4 falls in category 3, so this is the paper setting the sheet uses.
        s.settings.papers[3] = c.text;
        double scale = 0.0;
        SetupSheetPrint(s.doc.get(), s.sheet.get(), s.host.get(), scale, s.settings);
        std::vector<std::string> expected{"ActivePrinter(P3)"};
        expected.insert(expected.end(), c.setup.begin(), c.setup.end());
        EXPECT_EQ(s.effects(), expected);
    }
    // What the window keeps of a printer's paper reads back as that size.
    const std::optional<PaperChoice> kept = parsePaperText(paperTextFor("Custom 1", 914.4, 1219.2));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name, "Custom-1_914.4x1219.2mm");
    EXPECT_DOUBLE_EQ(kept->lengthMm, 1219.2);
}

TEST(SetupSheetPrint, EmptyPrinterTextKeepsTheActivePrinter)
{
    SheetFixture s(4);
    // An empty printer text leaves out the ActivePrinter call, while paper and orientation are
    // still set.
    s.settings.printers[3] = "";
    double scale = 0.0;
    SetupSheetPrint(s.doc.get(), s.sheet.get(), s.host.get(), scale, s.settings);
    EXPECT_EQ(s.effects(), (std::vector<std::string>{"PrintSetup(0,17)", "PrintSetup(1,2)"}));
}

TEST(SetupSheetPrint, ScaleTextBecomesTheScale)
{
    const struct {
        const char* text;
        double scale;
    } cases[] = {{"0.0", 0.0}, {"1.0", 1.0}, {"1.5", 1.5}, {"", 0.0}, {"abc", 0.0}, {"2x", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SheetFixture s(2);
        s.settings.scales[1] = c.text;
        double scale = -1.0;
        SetupSheetPrint(s.doc.get(), s.sheet.get(), s.host.get(), scale, s.settings);
        EXPECT_DOUBLE_EQ(scale, c.scale);
    }
}

TEST(SetupSheetPrint, AnyNullReferenceGivesScaleZeroAndNoHostCall)
{
    SheetFixture s(4);
    // Each pass leaves out one of the document, the sheet or the host. Every pass sets the scale
    // to 0, and none of the three passes makes a host call.
    for (int missing = 0; missing < 3; ++missing) {
        double scale = 7.0;
        SetupSheetPrint(missing == 0 ? nullptr : s.doc.get(),
                        missing == 1 ? nullptr : s.sheet.get(),
                        missing == 2 ? nullptr : s.host.get(), scale, s.settings);
        EXPECT_EQ(scale, 0.0);
    }
    EXPECT_TRUE(s.host->calls.empty());
}

}  // namespace
}  // namespace quillset
