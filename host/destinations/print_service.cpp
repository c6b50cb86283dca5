// SPDX-License-Identifier: Apache-2.0
#include "print_service.h"

#include "destinations/cups_client.h"

namespace orvanta {

PrintService::PrintService(QString pdfDir) : pdfFolder_(std::move(pdfDir)) {}

bool PrintService::setActivePrinter(const QString& name, QString* why)
{
    const bool builtIn = name == pdfPrinterName() || name == PdfSetPrinter::printerName();
    if (!builtIn && !knownPrinters_.contains(name)) {
        const std::optional<bool> found = cups::hasPrinter(name, why);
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
    active_ = systemDefault->isEmpty() ? pdfPrinterName() : *systemDefault;
    return true;
}

std::optional<PrintService::PageJob> PrintService::beginPage(const Sheet& sheet, int document,
                                                             const QString& documentTitle,
                                                             const PageSetup& setup, QString* why)
{
    if (!resolveActivePrinter(why)) {
        return std::nullopt;
    }
    return PageJob{sheet, document, documentTitle, setup, active_};
}

std::optional<PrintService::RenderedPage> PrintService::renderPage(const PageJob& job, QString* why)
{
    const Sheet& sheet = job.sheet;
    if (job.printer == PdfSetPrinter::printerName() &&
        !(sheet.artwork && sheet.artwork->isPlaced())) {
        // Recorded to be drawn straight into the set's own document.
        const std::optional<PageFrame> frame = framePage(sheet, job.documentTitle, job.setup, why);
        if (!frame) {
            return std::nullopt;
        }
        RecordedPage recording = recordCairoPage(
            *frame, sheet.sizeMm,
            [&](cairo_t* cr, QString* failure) {
                return drawSheet(cr, sheet, job.documentTitle, failure);
            },
            why);
        if (!recording) {
            return std::nullopt;
        }
        return RenderedPage{{}, std::move(recording), *frame};
    }
    std::optional<QByteArray> pdf = renderPdfPage(sheet, job.documentTitle, job.setup, why);
    if (!pdf) {
        return std::nullopt;
    }
    return RenderedPage{std::move(*pdf), nullptr, {}};
}

bool PrintService::deliverPage(const PageJob& job, const RenderedPage& page, QString* why)
{
    const QString& sheetName = job.sheet.name;
    if (job.printer == pdfPrinterName()) {
        return pdfFolder_.writePage(job.documentTitle, sheetName, page.pdf, why);
    }
    if (job.printer == PdfSetPrinter::printerName()) {
        return page.recording ? pdfSets_.addDrawnPage(job.document, job.documentTitle, sheetName,
                                                      page.frame, page.recording, why)
                              : pdfSets_.addPlacedPage(job.document, job.documentTitle, sheetName,
                                                       page.pdf, why);
    }
    return cups::printPdf(job.printer, QStringLiteral("%1 - %2").arg(job.documentTitle, sheetName),
                          page.pdf, why);
}

bool PrintService::printSheet(const Sheet& sheet, int document, const QString& documentTitle,
                              const PageSetup& setup, QString* why)
{
    const std::optional<PageJob> job = beginPage(sheet, document, documentTitle, setup, why);
    if (!job) {
        return false;
    }
    const std::optional<RenderedPage> page = renderPage(*job, why);
    return page && deliverPage(*job, *page, why);
}

void PrintService::documentClosed(int document)
{
    QString why;
    if (!pdfSets_.close(document, &why)) {
        qWarning("orvanta-host: the PDF set of document %d could not be written: %s", document,
                 qUtf8Printable(why));
    }
}

}  // namespace orvanta
