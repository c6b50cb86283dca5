// SPDX-License-Identifier: Apache-2.0
#include "print_paths.h"

#include <QDir>
#include <QFileInfo>

#include "platform/folder_listing.h"

namespace quillset::headless {
namespace {

// Appends the folder's drawings, joined as the window joins them, then its subfolders'.
void addFolder(const QString& folder, bool recursive, QStringList& out)
{
    const platform::FolderListing listing = platform::listFolder(folder);
    for (const QString& name : listing.drawings) {
        out << folder + QDir::separator() + name;
    }
    if (recursive) {
        for (const QString& name : listing.subfolders) {
            addFolder(QDir(folder).filePath(name), recursive, out);
        }
    }
}

}  // namespace

std::optional<QStringList> collectPrintPaths(const QStringList& paths, bool recursive,
                                             int maxEntries, QString* why)
{
    QStringList out;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            addFolder(QDir::cleanPath(info.absoluteFilePath()), recursive, out);
        } else {
            // Any file, even one that is missing: the host says what is wrong with it.
            out << info.absoluteFilePath();
        }
        if (out.size() > maxEntries) {
            *why =
                QStringLiteral("more than %1 files to print; nothing was printed").arg(maxEntries);
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace quillset::headless
