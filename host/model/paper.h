// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QSizeF>

#include <optional>

// Paper and orientation as PrintSetup takes them: the printer's paper codes in Windows
// numbering. They are not sheet-size codes (sheet_size_codes.h), which share small numbers with
// them: 3 is Tabloid paper here and an ANSI C sheet there. Each numbering has its own type.

namespace orvanta {

enum class PaperCode : int {
    // Where no setup has chosen a paper: the sheet's own size where that is paper a printer can
    // take (100 mm to 200 inches a side), else Letter. Not a code PrintSetup takes.
    Unchosen = -1,
    // The printed sheet's own size at its scale, as a setup chose it.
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
    // A paper of the size the setup gives (PrintSetup's width and length selectors), as a
    // printer's own list names it.
    UserSize = 256,
};

enum class OrientationCode : int {
    SheetOwn = 0,  // as the sheet stands: where no setup has chosen an orientation, or one chose it
    Portrait = 1,
    Landscape = 2,
};

// The smallest and largest side of a page the host prints: room for its unprintable edge, and
// the largest page a PDF file holds (200 inches).
inline constexpr double kSmallestPageMm = 10.0;
inline constexpr double kLargestPageMm = 5080.0;

// How a document prints its sheets: paper and orientation by their interface codes, the size of
// a user paper, and the scale (0 fits the sheet to the page).
struct PageSetup {
    PageSetup() = default;
    PageSetup(PaperCode paper, OrientationCode orientation, double scaleOnPaper = 0.0,
              QSizeF userPaper = {})
        : paperCode(paper),
          orientationCode(orientation),
          scale(scaleOnPaper),
          userPaperMm(userPaper)
    {}

    PaperCode paperCode = PaperCode::Letter;
    OrientationCode orientationCode = OrientationCode::Portrait;
    double scale = 0.0;
    QSizeF userPaperMm;  // upright; for PaperCode::UserSize
};

// The paper's size in points, upright; none for a code this host does not know, or a user size
// outside the pages it prints.
std::optional<QSizeF> paperSizePt(PaperCode paperCode, QSizeF userPaperMm = {});
bool isKnownPaper(PaperCode paperCode);
bool isKnownOrientation(OrientationCode orientationCode);
// Whether a user paper of this side, in millimetres, is one the host prints on.
bool isPrintablePaperSide(double mm);

// The page a sheet of this size prints on under a document's setup, in points. A setup that
// chose the sheet's own size prints it on its size at its scale (at fit, its size), each side
// kept between the smallest and largest page; one that chose a paper prints on it, in the
// orientation chosen or else as the sheet stands. Where no paper was chosen, see Unchosen.
// Nullopt for codes this host does not know.
std::optional<QSizeF> printedPageSizePt(QSizeF sheetMm, const PageSetup& setup);

}  // namespace orvanta
