// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include "destinations/page_destination.h"
#include "interface/host_printers.h"
#include "unique_fd.h"

namespace orvanta {

// The built-in PDF printer's folder. Every page becomes its own file NNNN-TITLE-SHEET.pdf, NNNN
// counting on from the highest number already in the folder. A page is written into a file of
// the folder that has no name yet and takes its final name only once it is complete, and only a
// name under which nothing at all exists, so that a full disk never leaves a truncated page
// behind and a planted link is never written through. The folder is opened once, when the host
// starts or, where it is not there yet, when it is first used, and every file is made through
// that descriptor.
class PdfFolder : public PageDestination {
public:
    explicit PdfFolder(QString path);

    // The "PDF" printer: a file a page.
    bool serves(const QString& printer) const override
    {
        return printer == QLatin1String(printers::kPdf);
    }
    bool deliver(const QString&, const PrintedPage& page, QString* why, Delivery* delivery) override
    {
        for (int copy = 0; copy < page.copies; ++copy) {
            QString written;
            if (!writePage(page.documentTitle, page.sheetName, page.pdf, why, &written)) {
                return false;
            }
            delivery->written << written;
        }
        return true;
    }

    // Writes the PDF as the next page, NNNN-TITLE-SHEET.pdf. False with the reason when it
    // cannot be written completely; nothing is left behind.
    bool writePage(const QString& documentTitle, const QString& sheetName, const QByteArray& pdf,
                   QString* why, QString* written = nullptr);
    // Writes the PDF as BASENAME.pdf, or BASENAME (2).pdf and so on when that is taken; with
    // replace, as BASENAME.pdf in place of a file of that name, in one step (a folder of that
    // name is not replaced: the next free name is taken). The name given, or nullopt with the
    // reason; nothing is left behind.
    std::optional<QString> writeDocument(const QString& baseName, const QByteArray& pdf,
                                         QString* why, bool replace = false);
    // Gives a complete file that has no name yet (opened with O_TMPFILE in this folder) the name
    // BASENAME.pdf, or BASENAME (2).pdf and so on, or with replace BASENAME.pdf in place of a
    // file of that name, without copying it. The name given, or nullopt with the reason.
    std::optional<QString> nameDocument(int unnamedFd, const QString& baseName, QString* why,
                                        bool replace = false);

    // The folder, made if need be and opened once: every file of the printers is made relative
    // to this descriptor, so that whatever becomes of the path afterwards (a link put in its
    // place) cannot redirect a page. -1 with the reason when it cannot be made or opened.
    int descriptor(QString* why);

    // A new file in the folder for access (O_WRONLY or O_RDWR): one with no name where the file
    // system makes one (hiddenName stays empty), else a hidden one with a fresh name, given in
    // hiddenName, for the caller to name or remove. Not open, with the reason, on failure.
    UniqueFd newFile(int access, const char* hiddenPrefix, QByteArray* hiddenName, QString* why);

    const QString& path() const { return path_; }
    // The folder's path as it stands now: where it was moved, if it was.
    QString currentPath() const;
    int pagesWritten() const { return pagesWritten_; }

private:
    // Writes bytes into a temporary file in the folder and gives it the first free name of
    // nameAt(0), nameAt(1), ...: the attempt that was free, or nullopt with the reason.
    // With replace, the first name is taken even where a file has it.
    std::optional<int> writeFile(const QByteArray& bytes, const std::function<QString(int)>& nameAt,
                                 QString* why, bool replace = false);
    QString folderProblem() const;
    // nameDocument in place of a file of the first name.
    std::optional<QString> replaceDocument(int unnamedFd, const QString& baseName, QString* why);

    QString path_;
    UniqueFd folder_;    // the folder, once it was opened
    unsigned fileMode_;  // pages get the permissions of any file the user creates
    int pagesWritten_ = 0;
    int lastNumber_ = 0;    // the number of the last page named in the folder
    bool counted_ = false;  // whether the folder's own numbers were read
};

// The largest name, in bytes, that file systems take for one folder entry.
inline constexpr int kMaxFileNameBytes = 255;

// NNNN-TITLE-SHEET.pdf, with title and sheet made safe for a file name and shortened on a
// character boundary so that the whole name fits in maxBytes of UTF-8.
QString pageFileName(int number, const QString& documentTitle, const QString& sheetName,
                     int maxBytes = kMaxFileNameBytes);

// BASENAME.pdf for the first copy, BASENAME (N).pdf for the Nth, made safe for a file name and
// shortened on a character boundary to fit in maxBytes of UTF-8.
QString documentFileName(const QString& baseName, int copy, int maxBytes = kMaxFileNameBytes);

// Keeps a name safe to use as part of a file name: no separators, nothing hidden.
QString fileNamePart(const QString& text);

}  // namespace orvanta
