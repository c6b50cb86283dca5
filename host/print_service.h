#pragma once

#include <QString>

#include "drawing.h"

namespace orvanta {

// The session's active printer and the printing of one sheet as one page, either to a CUPS
// printer or to the built-in PDF printer, which writes one file per page into its folder.
class PrintService {
public:
    static inline const QString kPdfPrinter = QStringLiteral("PDF");

    explicit PrintService(QString pdfDir);

    const QString& activePrinter() const { return active_; }
    // Refuses a name that is neither an installed printer nor the PDF printer.
    bool setActivePrinter(const QString& name, QString* why);

    struct PageSetup {
        int paperCode = 1;
        int orientationCode = 1;
        double scale = 0.0;
    };
    bool printSheet(const Sheet& sheet, const QString& documentTitle, const PageSetup& setup,
                    QString* why);

    int pagesPrinted() const { return pagesPrinted_; }

private:
    QString nextPdfPath(const QString& documentTitle, const QString& sheetName);

    QString pdfDir_;
    QString active_;
    int pagesPrinted_ = 0;
};

// Keeps a name safe to use as part of a file name: no separators, nothing hidden.
QString fileNamePart(const QString& text);

}  // namespace orvanta
