// SPDX-License-Identifier: Apache-2.0
#include "print_service.h"

#include <QBuffer>

#include "cups_client.h"

namespace orvanta {

PrintService::PrintService(QString pdfDir) : pdfFolder_(std::move(pdfDir)) {}

bool PrintService::setActivePrinter(const QString& name, QString* why)
{
    if (name != pdfPrinterName() && !knownPrinters_.contains(name)) {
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

bool PrintService::printSheet(const Sheet& sheet, const QString& documentTitle,
                              const PageSetup& setup, QString* why)
{
    if (!resolveActivePrinter(why)) {
        return false;
    }
    if (active_ == pdfPrinterName()) {
        return pdfFolder_.writePage(
            documentTitle, sheet.name,
            [&](QIODevice& device, QString* failure) {
                return writePdfPage(device, sheet, documentTitle, setup, failure);
            },
            why);
    }
    QBuffer page;
    page.open(QIODevice::WriteOnly);
    if (!writePdfPage(page, sheet, documentTitle, setup, why)) {
        return false;
    }
    return cups::printPdf(active_, QStringLiteral("%1 - %2").arg(documentTitle, sheet.name),
                          page.data(), why);
}

}  // namespace orvanta
