// SPDX-License-Identifier: Apache-2.0
#include "directory_list.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>

namespace quillset::ui {
namespace {

// Item data roles: the path an item opens, its indent level, and whether it takes the open-folder
// icon.
constexpr int kPathRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kOpenFolderRole = Qt::UserRole + 2;  // the path or one of its ancestors
constexpr int kIndentPixels = 10;

class IndentingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented(option);
        // The rectangle is shifted right before the default painting, so an item at level 3 starts
        // 30 pixels in, with its icon and text.
        indented.rect.adjust(index.data(kLevelRole).toInt() * kIndentPixels, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
};

}  // namespace

DirectoryList::DirectoryList(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new IndentingDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryList::openItem);
}

bool DirectoryList::setPath(const QString& path)
{
    const QFileInfo info(path);
    // A folder needs read permission to be listed and execute permission to be entered, so one
    // missing either is refused before the list is cleared.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        return false;
    }
    // Cleaning the path makes the comparison with path_ below reliable: "/srv/a/../b" becomes
    // "/srv/b".
    const QString newPath = QDir::cleanPath(info.absoluteFilePath());
    platform::FolderListing listing = platform::listFolder(newPath);
    // A folder can pass the checks above and still fail to list; the old entries then stay.
    if (!listing.readable) {
        return false;
    }

    clear();
    // Ancestors from the root down to the path itself.
    QStringList ancestors;
    // cdUp fails at the root, which ends the walk; prepending puts the root first, so /srv/b gives
    // /, /srv, /srv/b.
    for (QDir dir(newPath);;) {
        ancestors.prepend(dir.absolutePath());
        if (!dir.cdUp()) {
            break;
        }
    }
    int level = 0;
    for (const QString& ancestor : ancestors) {
        // A root has no file name, so its whole path is shown.
        const QString name = QDir(ancestor).isRoot() ? ancestor : QFileInfo(ancestor).fileName();
        auto* item = new QListWidgetItem(name, this);
        item->setData(kPathRole, ancestor);
        item->setData(kLevelRole, level++);
        item->setData(kOpenFolderRole, true);
    }
    // The last ancestor is the path itself.
    setCurrentRow(count() - 1);
    // After the ancestor loop, level is already one deeper than the path's own item.
    for (const QString& name : listing.subfolders) {
        auto* item = new QListWidgetItem(name, this);
        item->setData(kPathRole, QDir(newPath).filePath(name));
        item->setData(kLevelRole, level);
    }

    // Before the first show the icons are still null; the queued lookup in showEvent decorates the
    // items again.
    decorate();

    // Compared before assigning, so reopening the same folder refreshes the listing without
    // emitting pathChanged.
    const bool changed = newPath != path_;
    path_ = newPath;
    listing_ = std::move(listing);
    if (changed) {
        emit pathChanged(path_);
    }
    return true;
}

void DirectoryList::showEvent(QShowEvent* event)
{
    QListWidget::showEvent(event);
    // The null open icon marks that the lookup has not run yet; queuing it lets the list paint
    // first.
    if (openIcon_.isNull()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                openIcon_ = style()->standardIcon(QStyle::SP_DirOpenIcon);
                closedIcon_ = style()->standardIcon(QStyle::SP_DirClosedIcon);
                decorate();
            },
            Qt::QueuedConnection);
    }
}

void DirectoryList::decorate()
{
    for (int i = 0; i < count(); ++i) {
        item(i)->setIcon(item(i)->data(kOpenFolderRole).toBool() ? openIcon_ : closedIcon_);
    }
}

void DirectoryList::keyPressEvent(QKeyEvent* event)
{
    // With no current item the key goes to the base class unchanged.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        openItem(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirectoryList::openItem(QListWidgetItem* item)
{
    // When setPath refuses, the list stays as it was and the path is reported instead.
    if (item != nullptr && !setPath(item->data(kPathRole).toString())) {
        emit cannotOpen(item->data(kPathRole).toString());
    }
}

}  // namespace quillset::ui
