// SPDX-License-Identifier: Apache-2.0
#include "sheet_setup.h"

#include <cmath>

#include "engine/paper_choice.h"
#include "engine/scale_text.h"
#include "engine/size_category.h"

namespace quillset {
namespace {

constexpr std::int16_t kSelectPaper = 0;
constexpr std::int16_t kSelectOrientation = 1;
// A paper of a size: the host's user paper code, with its width and length in tenths of a
// millimetre.
constexpr std::int16_t kSelectPaperWidth = 2;
constexpr std::int16_t kSelectPaperLength = 3;
constexpr std::int32_t kPaperSheetOwn = 0;
constexpr std::int32_t kPaperUserSize = 256;
constexpr std::int32_t kOrientationAsTheSheetStands = 0;

std::int32_t tenthsOfMm(double mm)
{
    return static_cast<std::int32_t>(std::lround(mm * 10.0));
}

void setPaper(HostDocument* doc, std::int32_t paperCode, const PaperChoice& choice,
              const std::string& paperText, SheetPlan& plan)
{
    plan.orientation = "as the sheet stands";
    switch (choice.kind) {
        case PaperChoiceKind::Usual:
            if (const std::optional<PaperSetup> setup = paperSetupForPaperCode(paperCode)) {
                doc->PrintSetup(kSelectPaper, setup->paper);
                doc->PrintSetup(kSelectOrientation, setup->orientation);
                plan.paper = setup->paper == kPaperLetter ? "Letter" : "11 x 17";
                plan.orientation =
                    setup->orientation == kOrientationPortrait ? "portrait" : "landscape";
            } else {
                // Until a setup chooses, the host prints a sheet on its own paper.
                plan.paper = "its own size";
            }
            break;
        case PaperChoiceKind::SheetOwn:
            doc->PrintSetup(kSelectPaper, kPaperSheetOwn);
            doc->PrintSetup(kSelectOrientation, kOrientationAsTheSheetStands);
            plan.paper = "its own size";
            break;
        case PaperChoiceKind::Named:
            doc->PrintSetup(kSelectPaperWidth, tenthsOfMm(choice.widthMm));
            doc->PrintSetup(kSelectPaperLength, tenthsOfMm(choice.lengthMm));
            doc->PrintSetup(kSelectPaper, kPaperUserSize);
            doc->PrintSetup(kSelectOrientation, kOrientationAsTheSheetStands);
            plan.paper = paperText;
            break;
    }
}

}  // namespace

SheetPlan SetupSheetPrint(HostDocument* doc, HostSheet* sheet, HostApplication* host, double& scale,
                          const CategorySettingsSource& settings)
{
    scale = 0.0;
    SheetPlan plan;
    if (host == nullptr || doc == nullptr || sheet == nullptr) {
        return plan;
    }

    const std::vector<std::int32_t> properties = sheet->GetProperties();
    if (properties.empty()) {
        throw HostRefused("the sheet reported no paper size");
    }
    const std::int32_t paperCode = properties.front();
    const SizeCategory category = sizeCategoryForPaperCode(paperCode);

    const std::string printer = settings.printerText(category);
    if (!printer.empty()) {
        host->ActivePrinter(printer);
    }
    plan.sizeCaption = std::string(sizeCategoryInfo(category).caption);
    plan.printer = printer;

    // A scale text that is not a number prints to fit, like "0.0".
    scale = parseScaleText(settings.scaleText(category)).value_or(0.0);

    // A paper text that names no paper prints on the size's usual paper, as a scale that is
    // not a number prints to fit.
    plan.scale = scale;
    const std::string paperText = settings.paperText(category);
    setPaper(doc, paperCode, parsePaperText(paperText).value_or(PaperChoice{}), paperText, plan);
    return plan;
}

}  // namespace quillset
