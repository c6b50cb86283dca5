// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QSet>
#include <QString>

#include <optional>

#include "model/drawing.h"
#include "render/cairo_page.h"
#include "render/page_writer.h"
#include "destinations/pdf_folder.h"
#include "destinations/pdf_set.h"

namespace orvanta {

// The session's active printer and the printing of one sheet as one page: to a CUPS printer, to
// the built-in PDF printer, which writes one file per page into its folder, or to the built-in
// PDF Set printer, which binds each document's pages into one file when it closes. The built-in
// printers never talk to the print system; CUPS is asked only when a CUPS printer is named or the
// default printer is first needed, and always with a time limit.
class PrintService {
public:
    static QString pdfPrinterName() { return QStringLiteral("PDF"); }

    explicit PrintService(QString pdfDir);

    // Refuses a name that is neither an installed printer nor a built-in one.
    bool setActivePrinter(const QString& name, QString* why);

    // One page to print: the sheet of the document (its session number and title), and the
    // printer that was active when it was asked for.
    struct PageJob {
        Sheet sheet;
        int document = 0;
        QString documentTitle;
        PageSetup setup;
        QString printer;
    };
    // A page drawn for its printer: a one-page PDF, or for the PDF Set printer a drawn page
    // recorded to join its set.
    struct RenderedPage {
        QByteArray pdf;
        RecordedPage recording;
        PageFrame frame;
    };

    // Printing one page in three steps, so that the drawing can go on off the bus's thread: the
    // printer is settled first, then the page is drawn (from any thread, touching nothing of the
    // service), then delivered to the printer.
    std::optional<PageJob> beginPage(const Sheet& sheet, int document, const QString& documentTitle,
                                     const PageSetup& setup, QString* why);
    static std::optional<RenderedPage> renderPage(const PageJob& job, QString* why);
    bool deliverPage(const PageJob& job, const RenderedPage& page, QString* why);

    // The three steps in one: the sheet of the document printed as one page.
    bool printSheet(const Sheet& sheet, int document, const QString& documentTitle,
                    const PageSetup& setup, QString* why);

    // The document is closed: its PDF set, if it printed one, is bound now.
    void documentClosed(int document);
    // The host ends: every PDF set still open is bound.
    void closeAll() { pdfSets_.closeAll(); }

    int pagesPrinted() const { return pdfFolder_.pagesWritten(); }

private:
    // The active printer, looking up the system's default the first time it is needed.
    bool resolveActivePrinter(QString* why);

    PdfFolder pdfFolder_;
    PdfSetPrinter pdfSets_{pdfFolder_};
    QString active_;  // empty until set or looked up
    // CUPS printers already found in this session, so that naming one again asks nobody.
    QSet<QString> knownPrinters_;
};

}  // namespace orvanta
