// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QSizeF>

#include <optional>

// Paper and orientation as PrintSetup takes them: the printer's paper codes in Windows
// numbering. They are not sheet-size codes (sheet_size_codes.h), which share small numbers with
// them: 3 is Tabloid paper here and an ANSI C sheet there. Each numbering has its own type.

namespace orvanta {

enum class PaperCode : int {
    // Where no setup has chosen a paper: the printed sheet's own size. Not a code PrintSetup
    // takes.
    SheetOwn = 0,
    Letter = 1,
    Tabloid = 3,
    Legal = 5,
    A3 = 8,
    A4 = 9,
    Size11x17 = 17,  // the same sheet as Tabloid
    AnsiC = 24,
    AnsiD = 25,
    AnsiE = 26,
};

enum class OrientationCode : int {
    SheetOwn = 0,  // as the sheet stands: where no setup has chosen an orientation
    Portrait = 1,
    Landscape = 2,
};

// The paper's size in points, upright; none for a code this host does not know.
std::optional<QSizeF> paperSizePt(PaperCode paperCode);
bool isKnownOrientation(OrientationCode orientationCode);

// The page a document's setup prints on, in points: the paper turned by the orientation.
std::optional<QSizeF> pageSizePt(PaperCode paperCode, OrientationCode orientationCode);

// The page a sheet of this size prints on under a document's paper and orientation, in points.
// A setup that chose no paper prints the sheet on its own size where that is paper a printer
// can take (no smaller than 100 mm, no larger than 200 inches), else on Letter; one that chose
// a paper but no orientation prints it upright. Nullopt for codes this host does not know.
std::optional<QSizeF> printedPageSizePt(QSizeF sheetMm, PaperCode paperCode,
                                        OrientationCode orientationCode);

}  // namespace orvanta
