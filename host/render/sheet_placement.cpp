// SPDX-License-Identifier: Apache-2.0
#include "sheet_placement.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

std::optional<SheetPlacement> placeSheet(const QRectF& target, double unitsPerMm,
                                         const QSizeF& sheetMm, double scale, QString* why)
{
    const QSizeF targetMm = target.size() / unitsPerMm;
    auto fitting = [&](const QSizeF& sheet) {
        return std::min(targetMm.width() / sheet.width(), targetMm.height() / sheet.height());
    };
    // Turning is considered only when fitting, that is when scale is 0, negative or NaN. For a
    // 297×210 mm target and a 200×400 mm sheet, the unturned fit is min(1.485, 0.525) = 0.525. The
    // turned 400×200 fit is min(0.7425, 1.05) = 0.7425, so the sheet turns.
    const bool quarterTurn = !(scale > 0.0) && fitting(sheetMm.transposed()) > fitting(sheetMm);
    const QSizeF drawnMm = quarterTurn ? sheetMm.transposed() : sheetMm;
    const double pageMmPerSheetMm = scale > 0.0 ? scale : fitting(drawnMm);
    // A sheet side of zero makes the fitted scale infinite, which is caught here along with NaN
    // and scales above kMaxDrawingScale.
    if (!std::isfinite(pageMmPerSheetMm) || !(pageMmPerSheetMm > 0.0) ||
        pageMmPerSheetMm > kMaxDrawingScale) {
        *why = scale > 0.0 ? QStringLiteral("the scale %1 is larger than the largest scale, %2")
                                 .arg(scale)
                                 .arg(kMaxDrawingScale)
                           : QStringLiteral(
                                 "the sheet is too small to fit to the page (it would "
                                 "be drawn more than %1 times its size)")
                                 .arg(kMaxDrawingScale);
        return std::nullopt;
    }
    // The longer printed side decides visibility. A 1 mm sheet at scale 0.05 prints 0.05 mm and is
    // refused.
    const double printedMm = std::max(drawnMm.width(), drawnMm.height()) * pageMmPerSheetMm;
    if (!(printedMm >= kMinDrawnSheetMm)) {
        *why = QStringLiteral(
                   "at the scale %1 the sheet would print %2 mm across, less than the "
                   "%3 mm anything can be seen at")
                   .arg(pageMmPerSheetMm)
                   .arg(printedMm, 0, 'g', 3)
                   .arg(kMinDrawnSheetMm);
        return std::nullopt;
    }
    const double unitsPerSheetMm = pageMmPerSheetMm * unitsPerMm;
    const QSizeF drawnSize = drawnMm * unitsPerSheetMm;
    // The origin is the target's centre less half the drawn size, so the sheet is centred.
    return SheetPlacement{target.center() - QPointF(drawnSize.width() / 2, drawnSize.height() / 2),
                          unitsPerSheetMm, quarterTurn};
}

}  // namespace orvanta
