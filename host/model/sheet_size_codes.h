// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QSizeF>

// The paper-size code of a sheet, as GetProperties reports it and as Quillset files sheets by
// it. 0 and 1 are ANSI A landscape and portrait, 2 to 5 ANSI B to E in either orientation; the
// host's own codes follow for the other common drawing sizes, so that callers file those with
// every other size. A JSON drawing may give any whole number. These are not the printer's paper
// codes (paper.h), though both are small numbers.

namespace orvanta {

enum class SheetSizeCode : int {
    AnsiALandscape = 0,
    AnsiAPortrait = 1,
    AnsiB = 2,
    AnsiC = 3,
    AnsiD = 4,
    AnsiE = 5,
    IsoA4 = 10,
    IsoA3 = 11,
    IsoA2 = 12,
    IsoA1 = 13,
    IsoA0 = 14,
    ArchA = 20,
    ArchB = 21,
    ArchC = 22,
    ArchD = 23,
    ArchE = 24,
    Other = 99,
};

constexpr int toInt(SheetSizeCode code)
{
    return static_cast<int>(code);
}

// The code of an imported sheet from its size in millimetres: a sheet matches a known size
// within 3 mm on each side.
SheetSizeCode sheetSizeCode(const QSizeF& sizeMm);

// Default size of a sheet of this size code, in millimetres.
QSizeF defaultSheetSize(SheetSizeCode sizeCode);

}  // namespace orvanta
