#include "drawing_file_list.h"

#include <QDir>
#include <QFileInfo>

#include "drawing_names.h"
#include "list_limits.h"

namespace quillset::ui {

DrawingFileList::DrawingFileList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

DrawingFileList::Listing DrawingFileList::setPath(const QString& path)
{
    path_ = path;
    clear();
    const QFileInfo info(path);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        return Listing::Unreadable;
    }
    QStringList names = platform::drawingNamesIn(path);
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
        if (which == Names::All || item(i)->isSelected()) {
            paths << joinedPath(item(i)->text());
        }
    }
    return paths;
}

}  // namespace quillset::ui
