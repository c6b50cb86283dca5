// SPDX-License-Identifier: Apache-2.0
#include "print_service.h"

namespace orvanta {

PrintService::PrintService(QString pdfDir) : pdfFolder_(std::move(pdfDir)) {}

bool PrintService::checkPrinter(const QString& name, QString* why)
{
    if (pdfFolder_.serves(name) || pdfSets_.serves(name) || knownPrinters_.contains(name)) {
        return true;
    }
    const std::optional<bool> found = cups::hasPrinter(name, why);
    if (!found) {
        return false;
    }
    if (!*found) {
        *why = QStringLiteral("no printer is named \"%1\"").arg(name);
        return false;
    }
    knownPrinters_.insert(name);
    return true;
}

std::optional<QString> PrintService::defaultPrinter(QString* why)
{
    if (!default_) {
        const std::optional<QString> systemDefault = cups::defaultPrinter(why);
        if (!systemDefault) {
            *why = QStringLiteral("cannot find the default printer: ") + *why;
            return std::nullopt;
        }
        default_ = systemDefault->isEmpty() ? QString::fromLatin1(printers::kPdf) : *systemDefault;
    }
    return default_;
}

bool PrintService::deliver(const QString& printer, const PrintedPage& page, QString* why)
{
    QString name = printer;
    if (name.isEmpty()) {
        const std::optional<QString> fallback = defaultPrinter(why);
        if (!fallback) {
            return false;
        }
        name = *fallback;
    }
    for (PageDestination* destination : destinations_) {
        if (destination->serves(name)) {
            return destination->deliver(name, page, why);
        }
    }
    return false;
}

}  // namespace orvanta
