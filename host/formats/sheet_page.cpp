// SPDX-License-Identifier: Apache-2.0
#include "sheet_page.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>

#include "formats/own/own_painter.h"
#include "render/cairo_page.h"

namespace orvanta {
namespace {

// The unprintable edge a page keeps on every side, as printers have.
constexpr double kPageMarginPt = 10.0;

// A short write is retried, so that a full disk shows as the device's error.
bool writeAll(QIODevice& device, const QByteArray& bytes, QString* why)
{
    for (qsizetype done = 0; done < bytes.size();) {
        // A write may take fewer bytes than asked, so done advances by what was taken and the rest
        // is asked for again: 10 bytes taken as 4, then 6, end after two calls.
        const qint64 written = device.write(bytes.constData() + done, bytes.size() - done);
        // A zero return would repeat the same call forever, so it counts as failure along with -1,
        // and the device's own error string becomes the reason.
        if (written <= 0) {
            *why = device.errorString();
            return false;
        }
        done += written;
    }
    return true;
}

// How much of the sheet's area, placed so, lies off the page: 0 where it is all on it.
double shareOffThePage(QSizeF pagePt, const SheetPlacement& placement, QSizeF sheetMm)
{
    // A quarter turn swaps the sheet's sides before scaling, so a turned 420 × 297 mm sheet covers
    // 297 × 420 mm times unitsPerSheetMm.
    const QSizeF drawnMm = placement.quarterTurn ? sheetMm.transposed() : sheetMm;
    const QRectF drawn(placement.origin, drawnMm * placement.unitsPerSheetMm);
    const double area = drawn.width() * drawn.height();
    // The negated test also catches NaN, so an empty or unmeasurable sheet reports nothing off the
    // page instead of dividing by zero.
    if (!(area > 0)) {
        return 0.0;
    }
    // The whole page is the measure, not the printable area: a drawn rectangle 1000 × 500 at the
    // origin on an 800 × 500 page keeps 800 × 500 on it, giving 0.2 off.
    const QRectF onPage = drawn.intersected(QRectF(QPointF(0, 0), pagePt));
    // The clamp keeps rounding from giving a share below 0 or above 1.
    return std::clamp(1.0 - onPage.width() * onPage.height() / area, 0.0, 1.0);
}

// Says what part of the sheet the paper cuts off, in whole percent; a sliver that rounds to
// nothing is no loss anyone sees.
void tellOffThePage(const PageFrame& frame, QStringList* warnings)
{
    // A share of 0.004 rounds to 0 and gives no warning; 0.006 rounds to 1 and gives one.
    const int percent = static_cast<int>(std::lround(frame.outsideShare * 100));
    if (warnings != nullptr && percent >= 1) {
        warnings->append(
            QStringLiteral("drawn only in part: %1% of the sheet lies outside the paper")
                .arg(percent));
    }
}

}  // namespace

std::optional<PageFrame> framePage(const Sheet& sheet, const QString& documentTitle,
                                   const PageSetup& setup, QString* why)
{
    const std::optional<QSizeF> page = printedPageSizePt(sheet.sizeMm, setup);
    if (!page) {
        *why = QStringLiteral("the document's paper or orientation is not known");
        return std::nullopt;
    }
    // The fixed margin comes off every side: a 600 × 800 pt page leaves 580 × 780 pt, starting at
    // (10, 10).
    const QRectF printable(kPageMarginPt, kPageMarginPt, page->width() - 2 * kPageMarginPt,
                           page->height() - 2 * kPageMarginPt);
    const std::optional<SheetPlacement> placement =
        placeSheet(printable, kPointsPerMm, sheet.sizeMm, setup.scale, why);
    // placeSheet has already written why, so only the failure is passed on.
    if (!placement) {
        return std::nullopt;
    }
    // The stamp starts empty here; renderPdfPage sets it.
    return PageFrame{*page,
                     printable,
                     *placement,
                     QStringLiteral("%1 - %2").arg(documentTitle, sheet.name),
                     shareOffThePage(*page, *placement, sheet.sizeMm),
                     {}};
}

bool drawSheet(cairo_t* cr, const Sheet& sheet, const QString& documentTitle, QString* why,
               QStringList* warnings)
{
    // A sheet with artwork draws itself; any other is painted by the host's own painter, which
    // uses the document title.
    return sheet.artwork ? sheet.artwork->draw(cr, why, warnings)
                         : paintOwnSheet(cr, sheet, documentTitle, why);
}

std::optional<QByteArray> renderPdfPage(const Sheet& sheet, const QString& documentTitle,
                                        const PageSetup& setup, QString* why, QStringList* warnings,
                                        const QString& stamp)
{
    std::optional<PageFrame> frame = framePage(sheet, documentTitle, setup, why);
    if (!frame) {
        return std::nullopt;
    }
    frame->stamp = stamp;
    QByteArray pdf;
    // Placed artwork writes the whole page itself; any other sheet goes through cairo and
    // drawSheet, with the stream compression chosen by whether the artwork drawsMuch.
    const bool written =
        sheet.artwork && sheet.artwork->isPlaced()
            ? sheet.artwork->writePage(*frame, &pdf, why, warnings)
            : writeCairoPage(
                  *frame, sheet.sizeMm,
                  [&](cairo_t* cr, QString* failure) {
                      return drawSheet(cr, sheet, documentTitle, failure, warnings);
                  },
                  &pdf, why,
                  sheet.artwork && sheet.artwork->drawsMuch() ? PageStreams::CompressedAfter
                                                              : PageStreams::CompressedByCairo);
    if (!written) {
        return std::nullopt;
    }
    // The off-page warning is added only after a successful write, so a failed page reports just
    // its reason.
    tellOffThePage(*frame, warnings);
    return pdf;
}

bool writePdfPage(QIODevice& device, const Sheet& sheet, const QString& documentTitle,
                  const PageSetup& setup, QString* why)
{
    // No warnings list or stamp is passed, so what the page leaves out is not reported from here.
    const std::optional<QByteArray> pdf = renderPdfPage(sheet, documentTitle, setup, why);
    // writeAll runs only when rendering succeeded, so why holds the reason from whichever step
    // failed.
    return pdf && writeAll(device, *pdf, why);
}

}  // namespace orvanta
