// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QListWidget>
#include <QString>

#include "platform/folder_listing.h"

namespace quillset::ui {

// The drawing files of one directory: names of regular, non-hidden files matching *.ORVDRW or
// *.DRW in any case, in case-insensitive name order, with extended selection.
class DrawingFileList : public QListWidget {
    Q_OBJECT

public:
    enum class Listing { Complete, Truncated, Unreadable };
    enum class Names { All, Selected };

    explicit DrawingFileList(QWidget* parent = nullptr);

    const QString& path() const { return path_; }
    // Reads the folder and lists its drawings.
    Listing setPath(const QString& path);
    // Lists the drawings of a folder already read.
    Listing show(const QString& path, const platform::FolderListing& listing);
    // The full path of a listed name: the list's path, one separator, the name. Nothing is
    // normalised, so the root gives a doubled separator.
    QString joinedPath(const QString& name) const;
    // The joined paths of the listed names, or of the selected ones, in the list's order.
    QStringList joinedPaths(Names which) const;

private:
    QString path_;
};

}  // namespace quillset::ui
