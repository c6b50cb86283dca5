// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "destinations/cups_client.h"
#include "destinations/page_destination.h"
#include "destinations/pdf_folder.h"
#include "destinations/pdf_set.h"

namespace orvanta {

// The host's printers: its own PDF and PDF Set printers and the print system's, a page routed
// to one of them by the printer's name, here and nowhere else. The host's own printers write
// into the host's PDF folder, or into the folder a caller chose for its pages. The print system
// is asked only when one of its printers is named or the default printer is first needed,
// always with a time limit; even so the service is used from a thread of its own, never from
// the bus's.
class PrintService {
public:
    explicit PrintService(QString pdfDir);

    // Whether a printer of this name exists; false with the reason.
    bool checkPrinter(const QString& name, QString* why);
    // The printer of a page for which none was named: the system's default, else PDF.
    std::optional<QString> defaultPrinter(QString* why);
    // Hands the page to the printer (empty: the default printer); false with the reason.
    // written, when given, receives the file the page went into, where it went into one.
    bool deliver(const QString& printer, const PrintedPage& page, QString* why,
                 QString* written = nullptr);

    // Makes and opens a folder for the host's own printers to write into, as a caller chose it:
    // the folder as it was opened, or nullopt with the reason.
    std::optional<QString> openFolder(const QString& path, QString* why);
    // The host's own folder, where pages go that no caller sent elsewhere.
    QString defaultFolder() const { return folders_.at(QString())->pdf.path(); }

    // The PDF sets of the folder that holds the document's set (the host's own folder when no
    // folder holds one).
    PdfSetPrinter& pdfSetsOf(int document);
    // The documents whose sets are open, in every folder.
    std::vector<int> openSets() const;

private:
    // One folder's printers: a file a page, and a file a drawing.
    struct FolderPrinters {
        explicit FolderPrinters(QString path) : pdf(std::move(path)) {}
        PdfFolder pdf;
        PdfSetPrinter sets{pdf};
    };
    FolderPrinters& folder(const QString& path);

    // By the folder's path as it was given; the empty path is the host's own folder.
    std::map<QString, std::unique_ptr<FolderPrinters>> folders_;
    CupsPrinters cups_;
    std::optional<QString> default_;  // looked up once
    // CUPS printers already found in this session, so that naming one again asks nobody.
    QSet<QString> knownPrinters_;
};

}  // namespace orvanta
