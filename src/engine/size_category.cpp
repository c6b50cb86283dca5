// SPDX-License-Identifier: Apache-2.0
#include "size_category.h"

namespace quillset {

std::optional<SizeCategory> sizeCategoryFromIndex(int index)
{
    // The bounds match the table's size, so every category returned can index kSizeCategories.
    if (index < 0 || index >= kSizeCategoryCount) {
        return std::nullopt;
    }
    return static_cast<SizeCategory>(index);
}

const SizeCategoryInfo& sizeCategoryInfo(SizeCategory category)
{
    // The category must be one of the six enumerators, because its index is used here without a
    // check.
    return kSizeCategories[static_cast<std::size_t>(toIndex(category))];
}

SizeCategory sizeCategoryForPaperCode(std::int32_t paperCode)
{
    switch (paperCode) {
        // Both A-size codes share one category and so one set of settings. They differ only in the
        // orientation that paperSetupForPaperCode picks.
        case 0:
        case 1:
            return SizeCategory::A;
        case 2:
            return SizeCategory::B;
        case 3:
            return SizeCategory::C;
        case 4:
            return SizeCategory::D;
        case 5:
            return SizeCategory::E;
        default:
            return SizeCategory::AllOther;
    }
}

std::optional<PaperSetup> paperSetupForPaperCode(std::int32_t paperCode)
{
    // Going through the category keeps paper in step with sizeCategoryForPaperCode. Code 0 gets
    // Letter landscape, code 1 Letter portrait, and code 3 (C) gets 11x17 landscape.
    switch (sizeCategoryForPaperCode(paperCode)) {
        case SizeCategory::A:
            // Code 1 is the A-size sheet printed in portrait.
            return PaperSetup{kPaperLetter,
                              paperCode == 1 ? kOrientationPortrait : kOrientationLandscape};
        case SizeCategory::B:
        case SizeCategory::C:
        case SizeCategory::D:
        case SizeCategory::E:
            return PaperSetup{kPaper11x17, kOrientationLandscape};
        // Any unknown code lands here, and no setup is returned for it.
        case SizeCategory::AllOther:
            break;
    }
    return std::nullopt;
}

}  // namespace quillset
