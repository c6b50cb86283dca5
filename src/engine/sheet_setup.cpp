// SPDX-License-Identifier: Apache-2.0
#include "sheet_setup.h"

#include "engine/scale_text.h"
#include "engine/size_category.h"

namespace quillset {
namespace {

constexpr std::int16_t kSelectPaper = 0;
constexpr std::int16_t kSelectOrientation = 1;

}  // namespace

void SetupSheetPrint(HostDocument* doc, HostSheet* sheet, HostApplication* host, double& scale,
                     const CategorySettingsSource& settings)
{
    scale = 0.0;
    if (host == nullptr || doc == nullptr || sheet == nullptr) {
        return;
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

    // A scale text that is not a number prints to fit, like "0.0".
    scale = parseScaleText(settings.scaleText(category)).value_or(0.0);

    if (const std::optional<PaperSetup> setup = paperSetupForPaperCode(paperCode)) {
        doc->PrintSetup(kSelectPaper, setup->paper);
        doc->PrintSetup(kSelectOrientation, setup->orientation);
    }
}

}  // namespace quillset
