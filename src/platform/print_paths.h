// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillset::platform {

// What a run is to print, and what it had to leave out, each with its reason.
struct PrintPaths {
    struct LeftOut {
        QString path;
        QString reason;
    };
    QStringList files;
    QList<LeftOut> leftOut;
};

// The files to print for the paths given, in order: a file as given, a folder's drawings as the
// file list shows them, and with recursive its subfolders' too, depth first in name order. Each
// folder is entered once, however many links lead to it, so that a link back up never loops.
// Files are made absolute, since the host may run in another folder. Nullopt with the reason
// when the list would pass maxEntries, found while walking.
std::optional<PrintPaths> collectPrintPaths(const QStringList& paths, bool recursive,
                                            int maxEntries, QString* why);

// The folders the files are in, each once, in the order first met: what a run tells the host so
// that its renderers read beneath them all.
QStringList foldersOf(const QStringList& files);

}  // namespace quillset::platform
