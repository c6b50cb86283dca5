// SPDX-License-Identifier: Apache-2.0
#include "paper.h"

#include <algorithm>
#include <cmath>

namespace orvanta {
namespace {

// Points per millimetre is 72 / 25.4, about 2.835, so A4's 210 × 297 mm becomes about 595.3 ×
// 841.9 pt.
constexpr double kPointsPerInch = 72.0;
constexpr double kPointsPerMm = kPointsPerInch / 25.4;

// Inches scale straight to points: Letter's 8.5 × 11 in gives 612 × 792 pt.
QSizeF inches(double width, double height)
{
    return {width * kPointsPerInch, height * kPointsPerInch};
}

QSizeF millimetres(double width, double height)
{
    return {width * kPointsPerMm, height * kPointsPerMm};
}

// Only a strictly wider size counts, so a square page is never landscape.
bool isLandscape(QSizeF size)
{
    return size.width() > size.height();
}

}  // namespace

// Every fixed paper comes back upright, with width no greater than height, and the final step of
// printedPageSizePt turns it if needed; Tabloid and Size11x17 share one size.
std::optional<QSizeF> paperSizePt(PaperCode paperCode, QSizeF userPaperMm)
{
    switch (paperCode) {
        case PaperCode::Letter:
            return inches(8.5, 11);
        case PaperCode::Tabloid:
        case PaperCode::Size11x17:
            return inches(11, 17);
        case PaperCode::Legal:
            return inches(8.5, 14);
        case PaperCode::A3:
            return millimetres(297, 420);
        case PaperCode::A4:
            return millimetres(210, 297);
        case PaperCode::AnsiC:
            return inches(17, 22);
        case PaperCode::AnsiD:
            return inches(22, 34);
        case PaperCode::AnsiE:
            return inches(34, 44);
        case PaperCode::UserSize:
            // A user size is sorted so it stands upright whatever order it came in: {600, 400} mm
            // gives millimetres(400, 600). A side outside 10 to 5080 mm falls through to nullopt.
            if (isPrintablePaperSide(userPaperMm.width()) &&
                isPrintablePaperSide(userPaperMm.height())) {
                const double shorter = std::min(userPaperMm.width(), userPaperMm.height());
                const double longer = std::max(userPaperMm.width(), userPaperMm.height());
                return millimetres(shorter, longer);
            }
            break;
        case PaperCode::Unchosen:
        case PaperCode::SheetOwn:
            break;
    }
    return std::nullopt;
}

bool isKnownPaper(PaperCode paperCode)
{
    // SheetOwn and UserSize count as known even though paperSizePt gives them no size without a
    // user size; Unchosen and unlisted codes do not.
    return paperCode == PaperCode::SheetOwn || paperCode == PaperCode::UserSize ||
           paperSizePt(paperCode).has_value();
}

bool isKnownOrientation(OrientationCode orientationCode)
{
    return orientationCode == OrientationCode::SheetOwn ||
           orientationCode == OrientationCode::Portrait ||
           orientationCode == OrientationCode::Landscape;
}

bool isPrintablePaperSide(double mm)
{
    // NaN and infinities fail isfinite, and both bounds are inclusive, so exactly 10 mm and 5080
    // mm pass.
    return std::isfinite(mm) && mm >= kSmallestPageMm && mm <= kLargestPageMm;
}

std::optional<QSizeF> printedPageSizePt(QSizeF sheetMm, const PageSetup& setup)
{
    if (!isKnownOrientation(setup.orientationCode)) {
        return std::nullopt;
    }
    const bool sheetLandscape = isLandscape(sheetMm);
    QSizeF page;
    if (setup.paperCode == PaperCode::Unchosen) {
        constexpr double kSmallestPaperMm = 100;
        // A sheet is treated as paper only if its shorter side is at least 100 mm and its longer
        // side at most 5080 mm; a 50 × 80 mm sheet therefore prints on Letter.
        const bool paper = std::isfinite(sheetMm.width()) && std::isfinite(sheetMm.height()) &&
                           std::min(sheetMm.width(), sheetMm.height()) >= kSmallestPaperMm &&
                           std::max(sheetMm.width(), sheetMm.height()) <= kLargestPageMm;
        if (!paper) {
            // Paper whose orientation no setup chose stands upright.
            const std::optional<QSizeF> letter = paperSizePt(PaperCode::Letter);
            // The fallback Letter is 612 × 792 pt and is turned only when Landscape was asked for,
            // not when the sheet itself lies wide.
            return setup.orientationCode == OrientationCode::Landscape ? letter->transposed()
                                                                       : *letter;
        }
        // The sheet's own size keeps its orientation, so the last step leaves it as it is unless a
        // setup asked otherwise.
        page = sheetMm * kPointsPerMm;
    } else if (setup.paperCode == PaperCode::SheetOwn) {
        // A scale of 0 (fit) or below prints at the sheet's own size. Each scaled side is clamped:
        // 841 mm at scale 10 gives 8410, which becomes 5080. A non-finite product, which clamp
        // cannot order, becomes the largest side.
        const double scale = setup.scale > 0 ? setup.scale : 1.0;
        const auto side = [scale](double mm) {
            const double scaled = mm * scale;
            return std::isfinite(scaled) ? std::clamp(scaled, kSmallestPageMm, kLargestPageMm)
                                         : kLargestPageMm;
        };
        page = QSizeF(side(sheetMm.width()), side(sheetMm.height())) * kPointsPerMm;
    } else if (const std::optional<QSizeF> paper =
                   paperSizePt(setup.paperCode, setup.userPaperMm)) {
        page = *paper;
    } else {
        return std::nullopt;
    }
    // For example, A4 paper is 595 × 842 pt upright. A 420 × 297 mm sheet with orientation
    // SheetOwn wants landscape, so the result is 842 × 595. A square page is returned as it is.
    const bool landscape = setup.orientationCode == OrientationCode::SheetOwn
                               ? sheetLandscape
                               : setup.orientationCode == OrientationCode::Landscape;
    return isLandscape(page) == landscape || page.width() == page.height() ? page
                                                                           : page.transposed();
}

}  // namespace orvanta
