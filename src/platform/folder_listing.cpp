// SPDX-License-Identifier: Apache-2.0
#include "folder_listing.h"

#include <QByteArray>
#include <QFile>
#include <QUtf8StringView>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace quillset::platform {
namespace {

// Deleter for the unique_ptr in listFolder, so the directory stream is closed on every return.
struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Compares the name's last bytes case-insensitively; the name must be longer than the suffix, so a
// bare ".dwg" never counts.
bool isDrawingName(QByteArrayView name)
{
    auto endsWith = [&](QByteArrayView suffix) {
        return name.size() > suffix.size() &&
               name.last(suffix.size()).compare(suffix, Qt::CaseInsensitive) == 0;
    };
    // Every format the host opens, told by name here as the lists show them.
    return endsWith(".orvdrw") || endsWith(".drw") || endsWith(".dxf") || endsWith(".dwg") ||
           endsWith(".pdf") || endsWith(".svg") || endsWith(".svgz");
}

enum class Kind { Folder, File, Other };

// The entry's kind from the directory itself where the file system tells it; links and file
// systems that do not tell are asked, following links as the lists always have.
Kind kindOf(DIR* dir, const dirent* entry)
{
    // d_type comes with the directory read itself, which saves a stat per entry wherever the file
    // system fills it in.
    switch (entry->d_type) {
        case DT_DIR:
            return Kind::Folder;
        case DT_REG:
            return Kind::File;
        case DT_LNK:
        case DT_UNKNOWN:
            break;
        default:
            return Kind::Other;
    }
    struct stat status {};
    // fstatat with flags 0 follows links, so a link to a folder lists as a folder; a dangling link
    // fails here and is dropped as Other.
    if (::fstatat(::dirfd(dir), entry->d_name, &status, 0) != 0) {
        return Kind::Other;
    }
    return S_ISDIR(status.st_mode)   ? Kind::Folder
           : S_ISREG(status.st_mode) ? Kind::File
                                     : Kind::Other;
}

void sortCaseInsensitively(QStringList& names)
{
    // Orders by folded case first and by the plain comparison on a tie, so "A.drw" and "a.drw"
    // always come in the same order ('A' sorts before 'a') whatever order readdir gave.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
}

}  // namespace

// A zero count is left out: 2 drawings and 1 folder give "2 drawings and 1 folder", folders only
// give "1 folder", and both zero give an empty text.
QString UndecodableNames::counted() const
{
    QStringList what;
    if (drawings > 0) {
        what << (drawings == 1 ? QStringLiteral("1 drawing")
                               : QStringLiteral("%1 drawings").arg(drawings));
    }
    if (folders > 0) {
        what << (folders == 1 ? QStringLiteral("1 folder")
                              : QStringLiteral("%1 folders").arg(folders));
    }
    return what.join(QStringLiteral(" and "));
}

FolderListing listFolder(const QString& folder)
{
    FolderListing listing;
    // The path is encoded to local bytes for opendir; on failure errno is kept as the error, with
    // readable left false.
    const std::unique_ptr<DIR, DirClose> dir(::opendir(QFile::encodeName(folder).constData()));
    if (!dir) {
        listing.error = errno;
        return listing;
    }
    listing.readable = true;
    // A single pass of readdir, whose order is arbitrary; that is why both lists are sorted at the
    // end.
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArrayView name(entry->d_name);
        if (name.startsWith('.')) {
            continue;  // hidden, and the folder itself and its parent
        }
        const Kind kind = kindOf(dir.get(), entry);
        const bool drawing = kind == Kind::File && isDrawingName(name);
        // Only folders and drawing files go on; other files, devices and sockets are dropped
        // without being counted.
        if (kind != Kind::Folder && !drawing) {
            continue;
        }
        // Checked on the raw bytes, because fromUtf8 would replace bad bytes and yield a name that
        // opens nothing.
        if (!QUtf8StringView(name).isValidUtf8()) {
            // Counted against the list the entry would have joined.
            ++(drawing ? listing.undecodable.drawings : listing.undecodable.folders);
            continue;
        }
        (drawing ? listing.drawings : listing.subfolders).append(QString::fromUtf8(name));
    }
    sortCaseInsensitively(listing.drawings);
    sortCaseInsensitively(listing.subfolders);
    return listing;
}

}  // namespace quillset::platform
