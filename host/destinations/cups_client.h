// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

#include "destinations/page_destination.h"

// The CUPS scheduler, asked with a time limit on every request: a scheduler that accepts
// connections but never answers costs a caller a few seconds and a reason, never the host.

namespace orvanta::cups {

inline constexpr int kRequestTimeoutSeconds = 5;

// The default printer's name, empty when there is none; nullopt with the reason when the
// print system cannot tell.
std::optional<QString> defaultPrinter(QString* why);

// Whether a printer (or printer/instance) of this name is known; nullopt with the reason when
// the print system cannot tell.
std::optional<bool> hasPrinter(const QString& name, QString* why);

// What a job asks of the printer beside its document: the paper and orientation of its page,
// and whether the printer may scale it.
struct JobPage {
    QSizeF sizePt;       // as the page stands: wider than high asks for landscape
    double scale = 0.0;  // 0: the page fits the sheet, and the printer may fit it to its paper
    int copies = 1;
};

// Sends one PDF document as a job to the printer (printer or printer/instance), with the
// paper of the queue's that holds the page, the orientation and the scaling of the page, over
// the options the user keeps for the printer or instance. A page no paper holds is fitted onto
// one, and warnings, when given, say so.
bool printPdf(const QString& printer, const QString& title, const QByteArray& pdf,
              const JobPage& page, QString* why, QStringList* warnings = nullptr);

}  // namespace orvanta::cups

namespace orvanta {

// The print system's printers: every name the host's own printers do not take.
class CupsPrinters : public PageDestination {
public:
    bool serves(const QString&) const override { return true; }
    bool deliver(const QString& printer, const PrintedPage& page, QString* why,
                 Delivery* delivery) override
    {
        return cups::printPdf(
            printer, QStringLiteral("%1 - %2").arg(page.documentTitle, page.sheetName), page.pdf,
            {page.pageSizePt, page.scale, page.copies}, why, &delivery->warnings);
    }
};

}  // namespace orvanta
