// SPDX-License-Identifier: Apache-2.0
#include "print_service.h"

#include "cups_client.h"

namespace orvanta {

// Picks the session's printer and prints each sheet to it as one page. setActivePrinter and
// resolveActivePrinter fill active_, asking CUPS only about a name not yet known or for the
// default when nothing is set. printSheet resolves the printer first, then routes the page: a
// sheet without placed artwork bound for the PDF set is drawn straight into that set, and every
// other sheet is rendered to a one-page PDF for the folder, the set or CUPS. documentClosed writes
// out the document's set.
PrintService::PrintService(QString pdfDir) : pdfFolder_(std::move(pdfDir)) {}

bool PrintService::setActivePrinter(const QString& name, QString* why)
{
    // The built-in printers are accepted without asking CUPS and are never added to
    // knownPrinters_.
    const bool builtIn = name == pdfPrinterName() || name == PdfSetPrinter::printerName();
    if (!builtIn && !knownPrinters_.contains(name)) {
        const std::optional<bool> found = cups::hasPrinter(name, why);
        // An empty optional means CUPS could not be asked; why keeps the reason hasPrinter gave.
        if (!found) {
            return false;
        }
        if (!*found) {
            *why = QStringLiteral("no printer is named \"%1\"").arg(name);
            return false;
        }
        knownPrinters_.insert(name);
    }
    active_ = name;
    return true;
}

bool PrintService::resolveActivePrinter(QString* why)
{
    if (!active_.isEmpty()) {
        return true;
    }
    const std::optional<QString> systemDefault = cups::defaultPrinter(why);
    if (!systemDefault) {
        *why = QStringLiteral("cannot find the default printer: ") + *why;
        return false;
    }
    // An empty default name falls back to the PDF printer, so "" becomes "PDF".
    active_ = systemDefault->isEmpty() ? pdfPrinterName() : *systemDefault;
    return true;
}

bool PrintService::printSheet(const Sheet& sheet, int document, const QString& documentTitle,
                              const PageSetup& setup, QString* why)
{
    if (!resolveActivePrinter(why)) {
        return false;
    }
    // A drawn page skips renderPdfPage: the set draws it onto its own surface.
    if (active_ == PdfSetPrinter::printerName() && !(sheet.artwork && sheet.artwork->isPlaced())) {
        // Drawn straight into the set's own document.
        const std::optional<PageFrame> frame = framePage(sheet, documentTitle, setup, why);
        return frame && pdfSets_.addDrawnPage(
                            document, documentTitle, sheet.name, *frame, sheet.sizeMm,
                            [&](cairo_t* cr, QString* failure) {
                                return drawSheet(cr, sheet, documentTitle, failure);
                            },
                            why);
    }
    const std::optional<QByteArray> page = renderPdfPage(sheet, documentTitle, setup, why);
    if (!page) {
        return false;
    }
    if (active_ == pdfPrinterName()) {
        return pdfFolder_.writePage(documentTitle, sheet.name, *page, why);
    }
    if (active_ == PdfSetPrinter::printerName()) {
        return pdfSets_.addPlacedPage(document, documentTitle, sheet.name, *page, why);
    }
    // The job title joins both names, e.g. "Plan" and "A1" give "Plan - A1".
    return cups::printPdf(active_, QStringLiteral("%1 - %2").arg(documentTitle, sheet.name), *page,
                          why);
}

void PrintService::documentClosed(int document)
{
    QString why;
    // No caller receives this result, so a failure to write the set can only be logged.
    if (!pdfSets_.close(document, &why)) {
        qWarning("orvanta-host: the PDF set of document %d could not be written: %s", document,
                 qUtf8Printable(why));
    }
}

}  // namespace orvanta
