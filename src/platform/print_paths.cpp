// SPDX-License-Identifier: Apache-2.0
#include "print_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <set>
#include <utility>

#include <sys/stat.h>

#include "platform/folder_listing.h"

#include "platform/system_error.h"

namespace quillset::platform {
namespace {

// One undecodable drawing and two folders give "1 drawing and 2 folders whose names are not UTF-8
// text, …".
QString undecodableText(const platform::UndecodableNames& names)
{
    return QStringLiteral("%1 whose names are not UTF-8 text, which cannot be handed to Orvanta")
        .arg(names.counted());
}

// Gathers files and left-out entries in result across every call; entered_ remembers each folder
// by device and inode, so a folder reached again by another path or link is walked only once.
class FolderWalk {
public:
    FolderWalk(bool recursive, int maxEntries) : recursive_(recursive), maxEntries_(maxEntries) {}

    PrintPaths result;

    // False once the list has passed its limit.
    bool addFolder(const QString& folder)
    {
        struct stat status {};
        // stat follows links; a folder that has vanished or refuses access is recorded with the
        // system's reason, and the walk goes on.
        if (::stat(QFile::encodeName(folder).constData(), &status) != 0) {
            result.leftOut.append({folder, platform::systemErrorText(errno)});
            return true;
        }
        // Keyed by device and inode rather than path, since two different paths can name one
        // folder.
        if (!entered_.insert({status.st_dev, status.st_ino}).second) {
            return true;  // walked already: a link leads back to it
        }
        const platform::FolderListing listing = platform::listFolder(folder);
        if (!listing.readable) {
            result.leftOut.append({folder, platform::systemErrorText(listing.error)});
            return true;
        }
        // Undecodable entries are reported once for the folder, while its readable drawings are
        // still taken.
        if (!listing.undecodable.isEmpty()) {
            result.leftOut.append({folder, undecodableText(listing.undecodable)});
        }
        for (const QString& name : listing.drawings) {
            // Drawings come before subfolders, so a folder's own files precede its subfolders'
            // files in the list.
            if (!addFile(folder + QDir::separator() + name)) {
                return false;
            }
        }
        if (recursive_) {
            for (const QString& name : listing.subfolders) {
                // Depth first; a false from any depth returns through every level above it at
                // once.
                if (!addFolder(QDir(folder).filePath(name))) {
                    return false;
                }
            }
        }
        return true;
    }

    bool addFile(const QString& path)
    {
        result.files << path;
        // The file is appended before the check, so the walk stops only once the list holds
        // maxEntries + 1: with maxEntries 2, the third file returns false.
        return result.files.size() <= maxEntries_;
    }

private:
    bool recursive_;
    int maxEntries_;
    std::set<std::pair<dev_t, ino_t>> entered_;
};

}  // namespace

std::optional<PrintPaths> collectPrintPaths(const QStringList& paths, bool recursive,
                                            int maxEntries, QString* why)
{
    // One walk serves all the paths, sharing the limit and the set of entered folders, so a folder
    // given twice is walked once; files given twice are both kept.
    FolderWalk walk(recursive, maxEntries);
    for (const QString& path : paths) {
        // A name that is not UTF-8 reached here with its bad bytes replaced: it names no file
        // the host could be handed.
        if (path.contains(QChar::ReplacementCharacter)) {
            walk.result.leftOut.append(
                {path, QStringLiteral("its name is not UTF-8 text, which cannot be handed to "
                                      "Orvanta")});
            continue;
        }
        // A missing path is not a folder, so it goes to addFile; cleanPath strips "." and ".."
        // parts and doubled separators from a folder's path before its files are built on it.
        const QFileInfo info(path);
        // Any file, even one that is missing: the host says what is wrong with it.
        const bool withinLimit = info.isDir()
                                     ? walk.addFolder(QDir::cleanPath(info.absoluteFilePath()))
                                     : walk.addFile(info.absoluteFilePath());
        // Nothing partial is returned past the limit; with 500 the reason reads "more than 500
        // files to print; nothing was printed".
        if (!withinLimit) {
            *why =
                QStringLiteral("more than %1 files to print; nothing was printed").arg(maxEntries);
            return std::nullopt;
        }
    }
    return std::move(walk.result);
}

QStringList foldersOf(const QStringList& files)
{
    QStringList folders;
    for (const QString& file : files) {
        // absolutePath is the file's parent folder, made absolute.
        folders << QFileInfo(file).absolutePath();
    }
    // removeDuplicates keeps first occurrences: /a/x.drw, /b/y.drw, /a/z.drw give /a, /b.
    folders.removeDuplicates();
    return folders;
}

}  // namespace quillset::platform
