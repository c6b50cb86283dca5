// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The six sheet-size categories. The table is shared by the per-sheet setup, the settings store
// and the settings panel; its row order is the index order and the panel's order top to bottom.

namespace quillset {

enum class SizeCategory : std::int16_t { A = 0, B = 1, C = 2, D = 3, E = 4, AllOther = 5 };

inline constexpr int kSizeCategoryCount = 6;

struct SizeCategoryInfo {
    SizeCategory category;
    std::string_view caption;  // shown above the row in the settings panel
    std::string_view section;  // settings store section
};

inline constexpr std::array<SizeCategoryInfo, kSizeCategoryCount> kSizeCategories{{
    {SizeCategory::A, "A-Size Sheets", "ASizeSheets"},
    {SizeCategory::B, "B-Size Sheets", "BSizeSheets"},
    {SizeCategory::C, "C-Size Sheets", "CSizeSheets"},
    {SizeCategory::D, "D-Size Sheets", "DSizeSheets"},
    {SizeCategory::E, "E-Size Sheets", "ESizeSheets"},
    {SizeCategory::AllOther, "All Other Sheet Sizes", "AllOtherSheets"},
}};

// Host paper codes (Windows numbering) and orientations set on the document.
inline constexpr std::int32_t kPaperLetter = 1;
inline constexpr std::int32_t kPaper11x17 = 17;
inline constexpr std::int32_t kOrientationPortrait = 1;
inline constexpr std::int32_t kOrientationLandscape = 2;

struct PaperSetup {
    std::int32_t paper;
    std::int32_t orientation;
};

constexpr int toIndex(SizeCategory category)
{
    return static_cast<int>(category);
}

// Null for an index outside 0..5.
std::optional<SizeCategory> sizeCategoryFromIndex(int index);

const SizeCategoryInfo& sizeCategoryInfo(SizeCategory category);

// Codes 0 and 1 are the two kinds of A-size sheet, 2 to 5 are B to E, anything else falls into
// the last category.
SizeCategory sizeCategoryForPaperCode(std::int32_t paperCode);

// The paper and orientation set for a sheet of this code; none for the last category, which
// leaves the document's setup as it was.
std::optional<PaperSetup> paperSetupForPaperCode(std::int32_t paperCode);

}  // namespace quillset
