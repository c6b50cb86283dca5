// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace orvanta {

// One page as a renderer drew it, on its way to a printer: a one-page PDF of the sheet, on the
// paper and in the orientation of its document's setup.
struct PrintedPage {
    int document = 0;  // the session's number of the document
    QString documentTitle;
    QString sheetName;
    QByteArray pdf;
    QSizeF pageSizePt;   // the page as it stands on the paper: wider than high is landscape
    double scale = 0.0;  // as the print run chose it; 0 fits the sheet to the page
    QString folder;  // the key of the folder the host's own printers write it in; empty for theirs
    // A file the host's own printers name as one that exists is replaced, not kept beside it.
    bool replaceExisting = false;
    // How many of the page: a print job asks for as many; the host's own printers write the
    // page as many times (PDF a file each, PDF Set a page each, one after another).
    int copies = 1;
};

// What became of a page a printer took.
struct Delivery {
    QStringList written;   // the files it went into, where it went into the host's own
    QStringList warnings;  // what the printer did to it that the page itself does not show
};

// A kind of printer the host delivers pages to: its own PDF folder, its PDF sets, or the print
// system. Adding a kind is one class and one entry in the print service's list.
class PageDestination {
public:
    virtual ~PageDestination() = default;
    // Whether pages for the printer of this name come here.
    virtual bool serves(const QString& printer) const = 0;
    // Hands the page to the printer; false with the reason when it was not taken. delivery
    // receives what became of it.
    virtual bool deliver(const QString& printer, const PrintedPage& page, QString* why,
                         Delivery* delivery) = 0;
};

}  // namespace orvanta
