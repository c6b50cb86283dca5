#include "sheet_size_codes.h"

#include <array>
#include <cmath>

namespace orvanta {
namespace {

constexpr double kToleranceMm = 3.0;
constexpr double kMmPerInch = 25.4;

struct KnownSize {
    double shortSideMm;
    double longSideMm;
    int code;
};

constexpr std::array kKnownSizes{
    KnownSize{11 * kMmPerInch, 17 * kMmPerInch, 2},   // ANSI B
    KnownSize{17 * kMmPerInch, 22 * kMmPerInch, 3},   // ANSI C
    KnownSize{22 * kMmPerInch, 34 * kMmPerInch, 4},   // ANSI D
    KnownSize{34 * kMmPerInch, 44 * kMmPerInch, 5},   // ANSI E
    KnownSize{210, 297, 10},                          // ISO A4
    KnownSize{297, 420, 11},                          // ISO A3
    KnownSize{420, 594, 12},                          // ISO A2
    KnownSize{594, 841, 13},                          // ISO A1
    KnownSize{841, 1189, 14},                         // ISO A0
    KnownSize{9 * kMmPerInch, 12 * kMmPerInch, 20},   // ARCH A
    KnownSize{12 * kMmPerInch, 18 * kMmPerInch, 21},  // ARCH B
    KnownSize{18 * kMmPerInch, 24 * kMmPerInch, 22},  // ARCH C
    KnownSize{24 * kMmPerInch, 36 * kMmPerInch, 23},  // ARCH D
    KnownSize{36 * kMmPerInch, 48 * kMmPerInch, 24},  // ARCH E
};

bool near(double a, double b)
{
    return std::abs(a - b) <= kToleranceMm;
}

}  // namespace

int sheetSizeCode(const QSizeF& sizeMm)
{
    const double shortSide = std::min(sizeMm.width(), sizeMm.height());
    const double longSide = std::max(sizeMm.width(), sizeMm.height());
    // ANSI A is the one size whose orientation has a code of its own.
    if (near(shortSide, 8.5 * kMmPerInch) && near(longSide, 11 * kMmPerInch)) {
        return sizeMm.width() > sizeMm.height() ? 0 : 1;
    }
    for (const KnownSize& known : kKnownSizes) {
        if (near(shortSide, known.shortSideMm) && near(longSide, known.longSideMm)) {
            return known.code;
        }
    }
    return kOtherSheetSizeCode;
}

}  // namespace orvanta
