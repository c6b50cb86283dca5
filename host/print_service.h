// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QSet>
#include <QString>

#include "drawing.h"
#include "page_writer.h"
#include "pdf_folder.h"

namespace orvanta {

// The session's active printer and the printing of one sheet as one page, either to a CUPS
// printer or to the built-in PDF printer, which writes one file per page into its folder. The
// PDF printer never talks to the print system; CUPS is asked only when a CUPS printer is named
// or the default printer is first needed, and always with a time limit.
class PrintService {
public:
    static QString pdfPrinterName() { return QStringLiteral("PDF"); }

    explicit PrintService(QString pdfDir);

    // Refuses a name that is neither an installed printer nor the PDF printer.
    bool setActivePrinter(const QString& name, QString* why);

    bool printSheet(const Sheet& sheet, const QString& documentTitle, const PageSetup& setup,
                    QString* why);

    int pagesPrinted() const { return pdfFolder_.pagesWritten(); }

private:
    // The active printer, looking up the system's default the first time it is needed.
    bool resolveActivePrinter(QString* why);

    PdfFolder pdfFolder_;
    QString active_;  // empty until set or looked up
    // CUPS printers already found in this session, so that naming one again asks nobody.
    QSet<QString> knownPrinters_;
};

}  // namespace orvanta
