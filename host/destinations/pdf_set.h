// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "render/cairo_page.h"
#include "render/page_frame.h"
#include "destinations/pdf_folder.h"

namespace orvanta {

// The "PDF Set" printer: every page a document prints to it goes, in print order, into one file
// of the PDF folder named after the document, TITLE.pdf, bound when the document closes. Each
// page is labelled with its sheet's name and has an outline entry of that name. Until then the
// pages wait in unnamed temporary files, so that a host that is killed leaves nothing behind,
// and a document that printed no page makes no file.
//
// Drawn pages go straight into one cairo document per set, which closing only finishes; placed
// PDF pages are kept as they are and bound in with libqpdf.
class PdfSetPrinter {
public:
    explicit PdfSetPrinter(PdfFolder& folder);
    ~PdfSetPrinter();
    PdfSetPrinter(const PdfSetPrinter&) = delete;
    PdfSetPrinter& operator=(const PdfSetPrinter&) = delete;

    static QString printerName() { return QStringLiteral("PDF Set"); }

    // Adds a drawn page, recorded, as the document's next page.
    bool addDrawnPage(int document, const QString& documentTitle, const QString& sheetName,
                      const PageFrame& frame, const RecordedPage& page, QString* why);
    // Keeps a placed page's one-page PDF as the document's next page.
    bool addPlacedPage(int document, const QString& documentTitle, const QString& sheetName,
                       const QByteArray& pdf, QString* why);
    // Binds the document's pages into its file; nothing when it printed none. The file's name,
    // empty when there was nothing to bind, or nullopt with the reason.
    std::optional<QString> close(int document, QString* why);
    // Binds every document's pages, as the host ends.
    void closeAll();

private:
    struct PendingSet;
    PendingSet* setFor(int document, const QString& documentTitle, QString* why);

    PdfFolder& folder_;
    std::map<int, std::unique_ptr<PendingSet>> sets_;
};

// A page of a set as it is bound: page pageIndex of the PDF file.
struct SetPage {
    const QByteArray* file;
    int pageIndex;
    QString sheetName;
};

// One PDF of the pages, in order: each labelled with its sheet's name and given an outline entry
// of it, the document information naming the title and the creator. Nullopt with the reason
// when a page cannot be read.
std::optional<QByteArray> bindPdfSet(const std::vector<SetPage>& pages, const QString& title,
                                     QString* why);

}  // namespace orvanta
