// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "destinations/page_destination.h"
#include "destinations/pdf_folder.h"
#include "interface/host_printers.h"

namespace orvanta {

// The "PDF Set" printer: every page a document prints to it goes, in print order, into one file
// of the PDF folder named after the document, TITLE.pdf, bound when the document closes. Each
// page is labelled with its sheet's name and has an outline entry of that name. From the first
// page the set's file exists without a name, the room for its pages kept on the disk, and it is
// given its name only when it is complete, so that a host that is killed leaves nothing behind,
// a full disk refuses the page that does not fit, and a document that printed no page makes no
// file. Binding reads the pages, so a renderer does it: this printer hands the pages out and
// stores what comes back.
class PdfSetPrinter : public PageDestination {
public:
    explicit PdfSetPrinter(PdfFolder& folder);
    ~PdfSetPrinter() override;
    PdfSetPrinter(const PdfSetPrinter&) = delete;
    PdfSetPrinter& operator=(const PdfSetPrinter&) = delete;

    bool serves(const QString& printer) const override
    {
        return printer == QLatin1String(printers::kPdfSet);
    }
    bool deliver(const QString&, const PrintedPage& page, QString* why, Delivery*) override
    {
        for (int copy = 0; copy < page.copies; ++copy) {
            if (!addPage(page.document, page.documentTitle, page.sheetName, page.pdf, why,
                         page.replaceExisting)) {
                return false;
            }
        }
        return true;
    }

    // Keeps a page's one-page PDF as the document's next page. Where the last page says so, the
    // set replaces a file of its name rather than being named beside it.
    bool addPage(int document, const QString& documentTitle, const QString& sheetName,
                 const QByteArray& pdf, QString* why, bool replaceExisting = false);

    struct SetSheet {
        QString sheetName;
        QByteArray pdf;
    };
    struct SetToBind {
        QString title;
        std::vector<SetSheet> pages;  // none when the document printed none
    };
    // Takes the document's pages out of the printer, to be bound; nullopt with the reason when
    // they cannot be read back. Its set's file waits for storeBound or dropBinding.
    std::optional<SetToBind> takeSet(int document, QString* why);
    // Writes the document's bound set into the file kept for it and names it TITLE.pdf (or
    // TITLE (2).pdf ..., or over TITLE.pdf where the set replaces): the name given, or nullopt
    // with the reason.
    std::optional<QString> storeBound(int document, const QByteArray& pdf, QString* why);
    // The document's set could not be bound: its file goes, unnamed.
    void dropBinding(int document);
    // The documents whose sets are open.
    std::vector<int> documents() const;
    // Whether no set is open here, nor being bound.
    bool isEmpty() const { return sets_.empty() && binding_.empty(); }
    const QString& folderPath() const { return folder_.path(); }
    // Whether the document has a set here, open or being bound.
    bool holds(int document) const
    {
        return sets_.count(document) != 0 || binding_.count(document) != 0;
    }

private:
    struct PendingSet;
    PendingSet* setFor(int document, const QString& documentTitle, QString* why);

    PdfFolder& folder_;
    std::map<int, std::unique_ptr<PendingSet>> sets_;
    std::map<int, std::unique_ptr<PendingSet>> binding_;  // taken, waiting for their bound file
};

}  // namespace orvanta
