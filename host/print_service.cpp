#include "print_service.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "paper.h"
#include "sheet_painter.h"

namespace orvanta {

QString fileNamePart(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        const bool safe = c.isLetterOrNumber() || c == '-' || c == '_' || c == '.' || c == ' ';
        out += safe ? c : QChar('_');
    }
    while (out.startsWith('.')) {
        out[0] = '_';
    }
    return out.left(100);
}

PrintService::PrintService(QString pdfDir) : pdfDir_(std::move(pdfDir))
{
    const QString systemDefault = QPrinterInfo::defaultPrinterName();
    active_ = systemDefault.isEmpty() ? kPdfPrinter : systemDefault;
}

bool PrintService::setActivePrinter(const QString& name, QString* why)
{
    if (name != kPdfPrinter && !QPrinterInfo::availablePrinterNames().contains(name)) {
        *why = QString("no printer is named \"%1\"").arg(name);
        return false;
    }
    active_ = name;
    return true;
}

QString PrintService::nextPdfPath(const QString& documentTitle, const QString& sheetName)
{
    // The count goes on past files left by an earlier session, so no page is overwritten.
    for (int number = pagesPrinted_ + 1;; ++number) {
        const QString path =
            QDir(pdfDir_).filePath(QString("%1-%2-%3.pdf")
                                       .arg(number, 4, 10, QChar('0'))
                                       .arg(fileNamePart(documentTitle), fileNamePart(sheetName)));
        if (!QFileInfo::exists(path)) {
            pagesPrinted_ = number - 1;
            return path;
        }
    }
}

bool PrintService::printSheet(const Sheet& sheet, const QString& documentTitle,
                              const PageSetup& setup, QString* why)
{
    const std::optional<QPageSize> pageSize = pageSizeForPaperCode(setup.paperCode);
    const std::optional<QPageLayout::Orientation> orientation =
        orientationForCode(setup.orientationCode);
    if (!pageSize || !orientation) {
        *why = "the document's paper or orientation is not known";
        return false;
    }

    QPrinter printer(QPrinter::HighResolution);
    if (active_ == kPdfPrinter) {
        if (!QDir().mkpath(pdfDir_)) {
            *why = QString("cannot create the PDF folder %1").arg(pdfDir_);
            return false;
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(nextPdfPath(documentTitle, sheet.name));
    } else {
        printer.setPrinterName(active_);
    }
    printer.setDocName(QString("%1 - %2").arg(documentTitle, sheet.name));
    printer.setPageSize(*pageSize);
    printer.setPageOrientation(*orientation);

    QPainter painter;
    if (!painter.begin(&printer)) {
        *why = QString("the printer \"%1\" cannot print").arg(active_);
        return false;
    }
    const double dotsPerMm = printer.resolution() / 25.4;
    const QRectF target(QPointF(0, 0),
                        printer.pageLayout().paintRectPixels(printer.resolution()).size());
    paintSheet(painter, target, dotsPerMm, sheet, documentTitle, setup.scale);
    if (!painter.end()) {
        *why = QString("the printer \"%1\" did not take the page").arg(active_);
        return false;
    }
    ++pagesPrinted_;
    return true;
}

}  // namespace orvanta
