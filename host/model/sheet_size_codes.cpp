// SPDX-License-Identifier: Apache-2.0
#include "sheet_size_codes.h"

#include <array>
#include <cmath>

namespace orvanta {
namespace {

// Each side must lie within 3 mm of a known size's side. Sides are compared shorter to shorter, so
// orientation does not matter.
constexpr double kToleranceMm = 3.0;
constexpr double kMmPerInch = 25.4;

struct KnownSize {
    double shortSideMm;
    double longSideMm;
    SheetSizeCode code;
};

// The sizes are listed shorter side first and checked in this order, and the first match wins.
// ANSI A is absent because it is checked separately.
constexpr std::array kKnownSizes{
    KnownSize{11 * kMmPerInch, 17 * kMmPerInch, SheetSizeCode::AnsiB},
    KnownSize{17 * kMmPerInch, 22 * kMmPerInch, SheetSizeCode::AnsiC},
    KnownSize{22 * kMmPerInch, 34 * kMmPerInch, SheetSizeCode::AnsiD},
    KnownSize{34 * kMmPerInch, 44 * kMmPerInch, SheetSizeCode::AnsiE},
    KnownSize{210, 297, SheetSizeCode::IsoA4},
    KnownSize{297, 420, SheetSizeCode::IsoA3},
    KnownSize{420, 594, SheetSizeCode::IsoA2},
    KnownSize{594, 841, SheetSizeCode::IsoA1},
    KnownSize{841, 1189, SheetSizeCode::IsoA0},
    KnownSize{9 * kMmPerInch, 12 * kMmPerInch, SheetSizeCode::ArchA},
    KnownSize{12 * kMmPerInch, 18 * kMmPerInch, SheetSizeCode::ArchB},
    KnownSize{18 * kMmPerInch, 24 * kMmPerInch, SheetSizeCode::ArchC},
    KnownSize{24 * kMmPerInch, 36 * kMmPerInch, SheetSizeCode::ArchD},
    KnownSize{36 * kMmPerInch, 48 * kMmPerInch, SheetSizeCode::ArchE},
};

bool near(double a, double b)
{
    // The limit is inclusive, so a difference of exactly 3 mm still matches.
    return std::abs(a - b) <= kToleranceMm;
}

}  // namespace

QSizeF defaultSheetSize(SheetSizeCode sizeCode)
{
    // ANSI B to E come back lying wide, and ANSI A has one size for each orientation. Any other
    // code, ISO, Arch or Other, falls to 297 × 210 mm.
    switch (sizeCode) {
        case SheetSizeCode::AnsiALandscape:
            return {279.4, 215.9};
        case SheetSizeCode::AnsiAPortrait:
            return {215.9, 279.4};
        case SheetSizeCode::AnsiB:
            return {431.8, 279.4};
        case SheetSizeCode::AnsiC:
            return {558.8, 431.8};
        case SheetSizeCode::AnsiD:
            return {863.6, 558.8};
        case SheetSizeCode::AnsiE:
            return {1117.6, 863.6};
        default:
            return {297.0, 210.0};
    }
}

SheetSizeCode sheetSizeCode(const QSizeF& sizeMm)
{
    const double shortSide = std::min(sizeMm.width(), sizeMm.height());
    const double longSide = std::max(sizeMm.width(), sizeMm.height());
    // ANSI A is the one size whose orientation has a code of its own.
    if (near(shortSide, 8.5 * kMmPerInch) && near(longSide, 11 * kMmPerInch)) {
        return sizeMm.width() > sizeMm.height() ? SheetSizeCode::AnsiALandscape
                                                : SheetSizeCode::AnsiAPortrait;
    }
    for (const KnownSize& known : kKnownSizes) {
        if (near(shortSide, known.shortSideMm) && near(longSide, known.longSideMm)) {
            return known.code;
        }
    }
    // A size near none of them, such as 600 × 900 mm, is 9.6 mm off Arch D's shorter side and
    // gives Other.
    return SheetSizeCode::Other;
}

}  // namespace orvanta
