// SPDX-License-Identifier: Apache-2.0
#include "drawing_file_list.h"

#include <QDir>
#include <QFileInfo>

#include "ui/list_limits.h"
#include "ui/uniform_rows.h"

namespace quillset::ui {

DrawingFileList::DrawingFileList(QWidget* parent) : QListWidget(parent)
{
    // Extended selection lets the user pick several names at once, which
    // joinedPaths(Names::Selected) then returns together.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The delegate is made with the list as its parent, so the list owns it and deletes it.
    new UniformRowDelegate(this);
}

DrawingFileList::Listing DrawingFileList::setPath(const QString& path)
{
    // Reads the folder now, then lists the result through show, so both entry points share one
    // path.
    return show(path, platform::listFolder(path));
}

DrawingFileList::Listing DrawingFileList::show(const QString& path,
                                               const platform::FolderListing& listing)
{
    // The path is kept before the readability check, so an unreadable folder still becomes the
    // list's path while the list stays empty.
    path_ = path;
    clear();
    if (!listing.readable) {
        return Listing::Unreadable;
    }
    QStringList names = listing.drawings;
    // With a limit of N, N+1 drawings list the first N names and report Truncated; exactly N
    // report Complete.
    const bool truncated = names.size() > kMaxListEntries;
    if (truncated) {
        names.resize(kMaxListEntries);
    }
    addItems(names);
    return truncated ? Listing::Truncated : Listing::Complete;
}

QString DrawingFileList::joinedPath(const QString& name) const
{
    return path_ + QDir::separator() + name;
}

QStringList DrawingFileList::joinedPaths(Names which) const
{
    QStringList paths;
    const int n = count();
    for (int i = 0; i < n; ++i) {
        // Walks every row in list order and keeps a row when all names are asked for or the row is
        // selected.
        if (which == Names::All || item(i)->isSelected()) {
            paths << joinedPath(item(i)->text());
        }
    }
    return paths;
}

}  // namespace quillset::ui
