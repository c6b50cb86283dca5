// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

#include "pdf_folder.h"

namespace orvanta {

// The "PDF Set" printer: every page a document prints to it goes, in print order, into one file
// of the PDF folder named after the document, TITLE.pdf, bound when the document closes. Each
// page is labelled with its sheet's name and has an outline entry of that name. Until then the
// pages wait in an unnamed temporary file, so that a host that is killed leaves nothing behind,
// and a document that printed no page makes no file.
class PdfSetPrinter {
public:
    explicit PdfSetPrinter(PdfFolder& folder) : folder_(folder) {}
    ~PdfSetPrinter();
    PdfSetPrinter(const PdfSetPrinter&) = delete;
    PdfSetPrinter& operator=(const PdfSetPrinter&) = delete;

    static QString printerName() { return QStringLiteral("PDF Set"); }

    // Keeps a one-page PDF as the document's next page.
    bool addPage(int document, const QString& documentTitle, const QString& sheetName,
                 const QByteArray& pdf, QString* why);
    // Binds the document's pages into its file; nothing when it printed none. The file's name,
    // empty when there was nothing to bind, or nullopt with the reason.
    std::optional<QString> close(int document, QString* why);
    // Binds every document's pages, as the host ends.
    void closeAll();

private:
    struct Page {
        qint64 offset;
        qint64 size;
        QString sheetName;
    };
    struct PendingSet {
        QString title;
        int fd = -1;  // unnamed
        qint64 end = 0;
        std::vector<Page> pages;
    };

    PdfFolder& folder_;
    std::map<int, PendingSet> sets_;
};

// One PDF of the pages, in order: each labelled with its sheet's name and given an outline entry
// of it, the document information naming the title and the creator. Nullopt with the reason
// when a page cannot be read.
std::optional<QByteArray> bindPdfSet(const std::vector<QByteArray>& pages,
                                     const std::vector<QString>& sheetNames, const QString& title,
                                     QString* why);

}  // namespace orvanta
