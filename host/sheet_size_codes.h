#pragma once

#include <QSizeF>

// The paper-size code GetProperties gives an imported sheet, from its size in millimetres.
// 0 and 1 are ANSI A landscape and portrait, 2 to 5 ANSI B to E in either orientation; the
// host's own codes follow for the other common drawing sizes, so that callers file those with
// every other size:
//   10 to 14  ISO A4, A3, A2, A1, A0 (either orientation)
//   20 to 24  ARCH A, B, C, D, E (either orientation)
//   99        any other size
// A sheet matches a size within 3 mm on each side.

namespace orvanta {

inline constexpr int kOtherSheetSizeCode = 99;

int sheetSizeCode(const QSizeF& sizeMm);

}  // namespace orvanta
