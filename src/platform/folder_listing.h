// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>

namespace quillset::platform {

// Entries of a folder whose names are not UTF-8 text: no list can show them and no path to
// them can be handed to the host, so they are counted instead of dropped silently.
struct UndecodableNames {
    int drawings = 0;  // regular, non-hidden drawing files (see FolderListing)
    int folders = 0;   // non-hidden subfolders

    bool isEmpty() const { return drawings == 0 && folders == 0; }
    // "2 drawings and 1 folder", as a message names them.
    QString counted() const;
};

// What the folder lists show of a folder, from one reading of it: its non-hidden subfolders,
// its drawings (regular, non-hidden files whose names end, in any case, in .orvdrw, .drw, .dxf,
// .dwg, .pdf, .svg or .svgz: every format the host opens), both
// in case-insensitive name order, and the entries left out because their names are not UTF-8.
struct FolderListing {
    bool readable = false;
    int error = 0;  // why the folder could not be read, as an errno
    QStringList subfolders;
    QStringList drawings;
    UndecodableNames undecodable;
};

FolderListing listFolder(const QString& folder);

}  // namespace quillset::platform
