// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "destinations/cups_client.h"
#include "destinations/page_destination.h"
#include "destinations/pdf_folder.h"
#include "destinations/pdf_set.h"

namespace orvanta {

// The host's printers: its own PDF and PDF Set printers and the print system's, a page routed
// to one of them by the printer's name, here and nowhere else. The host's own printers write
// into the host's PDF folder, or into a folder a caller chose for its pages. The print system
// is asked only when one of its printers is named or the default printer is first needed,
// always with a time limit.
//
// Used from several threads at once, one caller's work at a time on each: what one folder
// holds is used by one thread at a time, and nothing waits on another folder's disk. A folder is
// known by what it is (its device and inode), not by its path: a folder renamed and made again
// under the same name is another folder. A folder that no caller uses and no set holds is let
// go.
class PrintService {
public:
    explicit PrintService(QString pdfDir);

    // Whether a printer of this name exists; false with the reason.
    bool checkPrinter(const QString& name, QString* why);
    // The printer of a page for which none was named: the system's default, else PDF.
    std::optional<QString> defaultPrinter(QString* why);
    // Hands the page to the printer (empty: the default printer); false with the reason.
    // delivery, when given, receives what became of it. A page for a PDF set goes into the
    // folder where its document's set began, wherever the caller's folder is now.
    bool deliver(const QString& printer, const PrintedPage& page, QString* why,
                 Delivery* delivery = nullptr);

    // A folder for the host's own printers, as a caller chose it, made if need be and opened
    // afresh: its key (empty for the host's own folder), or nullopt with the reason. The caller
    // uses it until it lets it go.
    struct Folder {
        QString key;
        QString path;
    };
    std::optional<Folder> useFolder(const QString& path, QString* why);
    // A caller no longer uses the folder of this key.
    void releaseFolder(const QString& key);
    // The host's own folder, where pages go that no caller sent elsewhere.
    QString defaultFolder() const { return defaultPath_; }

    // The document's PDF set, taken out to be bound; nullopt with the reason when its pages
    // cannot be read back. Its file waits for storeBound or dropBinding.
    std::optional<PdfSetPrinter::SetToBind> takeSet(int document, QString* why);
    // Writes the document's bound set and names it: the file written, or nullopt with the reason.
    std::optional<QString> storeBound(int document, const QByteArray& pdf, QString* why);
    // The document's set could not be bound: its file goes, unnamed.
    void dropBinding(int document);
    // The documents whose sets are open, in every folder.
    std::vector<int> openSets() const;

private:
    // One folder's printers: a file a page, and a file a drawing, used by one thread at a time.
    struct FolderPrinters {
        explicit FolderPrinters(QString path) : pdf(std::move(path)) {}
        std::mutex mutex;
        PdfFolder pdf;
        PdfSetPrinter sets{pdf};
        int users = 0;  // callers that chose it
    };
    std::shared_ptr<FolderPrinters> folder(const QString& key) const;
    // The folder that holds the document's set, else null.
    std::shared_ptr<FolderPrinters> folderOfSet(int document) const;
    // Lets a folder go once no caller uses it and it holds no set; the map's lock is held.
    void forgetIfUnused(const QString& key);

    QString defaultPath_;
    mutable std::mutex mutex_;  // guards what follows
    // By key: the folder's device and inode, or empty for the host's own folder.
    std::map<QString, std::shared_ptr<FolderPrinters>> folders_;
    CupsPrinters cups_;
    std::optional<QString> default_;  // looked up once
    // CUPS printers already found in this session, so that naming one again asks nobody.
    QSet<QString> knownPrinters_;
};

}  // namespace orvanta
