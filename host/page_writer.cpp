// SPDX-License-Identifier: Apache-2.0
#include "page_writer.h"

#include <QIODevice>
#include <QPainter>
#include <QPdfWriter>

#include "paper.h"
#include "pdf_sheet_device.h"
#include "sheet_painter.h"

namespace orvanta {
namespace {

// The unprintable edge a page keeps on every side, as printers have.
const QMarginsF kPageMarginsPt(10, 10, 10, 10);
constexpr int kResolution = 1200;

// A short write is retried, so that a full disk shows as the device's error.
bool writeAll(QIODevice& device, const QByteArray& bytes, QString* why)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = device.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            *why = device.errorString();
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

bool writePdfPage(QIODevice& device, const Sheet& sheet, const QString& documentTitle,
                  const PageSetup& setup, QString* why)
{
    const std::optional<QPageSize> pageSize = pageSizeForPaperCode(setup.paperCode);
    const std::optional<QPageLayout::Orientation> orientation =
        pageOrientation(setup.orientationCode);
    if (!pageSize || !orientation) {
        *why = QStringLiteral("the document's paper or orientation is not known");
        return false;
    }
    const QPageLayout layout(*pageSize, *orientation, kPageMarginsPt, QPageLayout::Point);
    const QString title = QStringLiteral("%1 - %2").arg(documentTitle, sheet.name);
    const QString creator = QStringLiteral("orvanta-host");
    const QRectF target(QPointF(0, 0), layout.paintRectPixels(kResolution).size());
    const double dotsPerMm = kResolution / 25.4;
    const std::optional<SheetPlacement> placement =
        placeSheet(target, dotsPerMm, sheet.sizeMm, setup.scale, why);
    if (!placement) {
        return false;
    }
    auto paint = [&](QPaintDevice& page) {
        QPainter painter;
        if (!painter.begin(&page)) {
            *why = QStringLiteral("cannot start a PDF page");
            return false;
        }
        if (!paintSheet(painter, target, *placement, dotsPerMm, sheet, documentTitle, why)) {
            painter.end();
            return false;
        }
        if (!painter.end()) {
            *why = QStringLiteral("cannot finish the PDF page");
            return false;
        }
        return true;
    };

    // Imported artwork draws whatever its source holds, which only the general writer expresses.
    if (!sheet.artwork) {
        SheetPdfDevice directPage(layout, kResolution);
        if (!paint(directPage)) {
            return false;
        }
        if (const std::optional<QByteArray> file = directPage.finish(title, creator)) {
            return writeAll(device, *file, why);
        }
    }

    // Drawn with something the direct writer does not express: the general writer takes it.
    QPdfWriter writer(&device);
    writer.setTitle(title);
    writer.setCreator(creator);
    writer.setResolution(kResolution);
    writer.setPageLayout(layout);
    return paint(writer);
}

}  // namespace orvanta
