// SPDX-License-Identifier: Apache-2.0
#include "print_service.h"

#include "host_printers.h"

namespace orvanta {

PrintService::PrintService(QString pdfDir)
{
    folders_.emplace(QString(), std::make_unique<FolderPrinters>(std::move(pdfDir)));
}

PrintService::FolderPrinters& PrintService::folder(const QString& path)
{
    const auto found = folders_.find(path);
    if (found != folders_.end()) {
        return *found->second;
    }
    return *folders_.emplace(path, std::make_unique<FolderPrinters>(path)).first->second;
}

bool PrintService::checkPrinter(const QString& name, QString* why)
{
    FolderPrinters& own = folder(QString());
    if (own.pdf.serves(name) || own.sets.serves(name) || knownPrinters_.contains(name)) {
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

bool PrintService::deliver(const QString& printer, const PrintedPage& page, QString* why,
                           QString* written)
{
    QString name = printer;
    if (name.isEmpty()) {
        const std::optional<QString> fallback = defaultPrinter(why);
        if (!fallback) {
            return false;
        }
        name = *fallback;
    }
    FolderPrinters& printers = folder(page.folder);
    // Asked in this order: the print system takes every name the host's own printers do not.
    for (PageDestination* destination :
         std::initializer_list<PageDestination*>{&printers.pdf, &printers.sets, &cups_}) {
        if (destination->serves(name)) {
            return destination->deliver(name, page, why, written);
        }
    }
    return false;
}

std::optional<QString> PrintService::openFolder(const QString& path, QString* why)
{
    if (path.isEmpty()) {
        return defaultFolder();
    }
    FolderPrinters& printers = folder(path);
    if (printers.pdf.descriptor(why) < 0) {
        folders_.erase(path);
        return std::nullopt;
    }
    return printers.pdf.path();
}

PdfSetPrinter& PrintService::pdfSetsOf(int document)
{
    for (const auto& [path, printers] : folders_) {
        if (printers->sets.holds(document)) {
            return printers->sets;
        }
    }
    return folders_.at(QString())->sets;
}

std::vector<int> PrintService::openSets() const
{
    std::vector<int> all;
    for (const auto& [path, printers] : folders_) {
        const std::vector<int> documents = printers->sets.documents();
        all.insert(all.end(), documents.begin(), documents.end());
    }
    return all;
}

}  // namespace orvanta
