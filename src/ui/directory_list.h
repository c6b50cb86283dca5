// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QListWidget>
#include <QString>

#include "platform/folder_listing.h"

namespace quillset::ui {

// A directory list: the path's ancestors from the root down, each indented one step further,
// then the path's subdirectories one step deeper. Double-click or Enter opens an entry.
class DirectoryList : public QListWidget {
    Q_OBJECT

public:
    explicit DirectoryList(QWidget* parent = nullptr);

    const QString& path() const { return path_; }
    // Lists a readable directory and makes it the path; false, with nothing changed, otherwise.
    bool setPath(const QString& path);
    // What the last reading of the path found, for the lists that show the same folder.
    const platform::FolderListing& listing() const { return listing_; }

signals:
    void pathChanged(const QString& path);
    // The user opened an entry that cannot be read.
    void cannotOpen(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void openItem(QListWidgetItem* item);
    // Gives every entry its folder icon: open for the path and its ancestors, closed below.
    void decorate();

    QString path_;
    // Looked up in the icon theme once the list first shows, which takes longer than showing.
    QIcon openIcon_;
    QIcon closedIcon_;
    platform::FolderListing listing_;
};

}  // namespace quillset::ui
