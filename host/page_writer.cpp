#include "page_writer.h"

#include <QPainter>
#include <QPdfWriter>

#include "paper.h"
#include "sheet_painter.h"

namespace orvanta {
namespace {

// The unprintable edge a page keeps on every side, as printers have.
const QMarginsF kPageMarginsPt(10, 10, 10, 10);

}  // namespace

bool writePdfPage(QIODevice& device, const Sheet& sheet, const QString& documentTitle,
                  const PageSetup& setup, QString* why)
{
    const std::optional<QPageSize> pageSize = pageSizeForPaperCode(setup.paperCode);
    const std::optional<QPageLayout::Orientation> orientation =
        orientationForCode(setup.orientationCode);
    if (!pageSize || !orientation) {
        *why = QStringLiteral("the document's paper or orientation is not known");
        return false;
    }
    QPdfWriter writer(&device);
    writer.setTitle(QStringLiteral("%1 - %2").arg(documentTitle, sheet.name));
    writer.setCreator(QStringLiteral("orvanta-host"));
    writer.setPageLayout(QPageLayout(*pageSize, *orientation, kPageMarginsPt, QPageLayout::Point));

    const int resolution = writer.resolution();
    const double dotsPerMm = resolution / 25.4;
    const QRectF target(QPointF(0, 0), writer.pageLayout().paintRectPixels(resolution).size());
    const std::optional<SheetPlacement> placement =
        placeSheet(target, dotsPerMm, sheet.sizeMm, setup.scale, why);
    if (!placement) {
        return false;
    }
    QPainter painter;
    if (!painter.begin(&writer)) {
        *why = QStringLiteral("cannot start a PDF page");
        return false;
    }
    paintSheet(painter, target, *placement, dotsPerMm, sheet, documentTitle);
    if (!painter.end()) {
        *why = QStringLiteral("cannot finish the PDF page");
        return false;
    }
    return true;
}

}  // namespace orvanta
