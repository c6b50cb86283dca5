// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

#include "destinations/cups_client.h"
#include "destinations/page_destination.h"
#include "destinations/pdf_folder.h"
#include "destinations/pdf_set.h"

namespace orvanta {

// The host's printers: its own PDF and PDF Set printers and the print system's, a page routed
// to one of them by the printer's name, here and nowhere else. The print system is asked only
// when one of its printers is named or the default printer is first needed, always with a time
// limit; even so the service is used from a thread of its own, never from the bus's.
class PrintService {
public:
    explicit PrintService(QString pdfDir);

    // Whether a printer of this name exists; false with the reason.
    bool checkPrinter(const QString& name, QString* why);
    // The printer of a page for which none was named: the system's default, else PDF.
    std::optional<QString> defaultPrinter(QString* why);
    // Hands the page to the printer (empty: the default printer); false with the reason.
    bool deliver(const QString& printer, const PrintedPage& page, QString* why);

    PdfSetPrinter& pdfSets() { return pdfSets_; }
    int pagesPrinted() const { return pdfFolder_.pagesWritten(); }

private:
    PdfFolder pdfFolder_;
    PdfSetPrinter pdfSets_{pdfFolder_};
    CupsPrinters cups_;
    // Asked in this order: the last takes every name.
    PageDestination* const destinations_[3] = {&pdfFolder_, &pdfSets_, &cups_};
    std::optional<QString> default_;  // looked up once
    // CUPS printers already found in this session, so that naming one again asks nobody.
    QSet<QString> knownPrinters_;
};

}  // namespace orvanta
