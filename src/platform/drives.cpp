// SPDX-License-Identifier: Apache-2.0
#include "drives.h"

#include <QDir>
#include <QStorageInfo>

namespace quillset::platform {

// Each mounted volume becomes a Drive; one that is invalid or not ready is still listed, only
// marked not ready.
QList<Drive> SystemDrives::drives() const
{
    QList<Drive> drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        drives.append({volume.rootPath(), volume.isValid() && volume.isReady()});
    }
    return drives;
}

QString SystemDrives::currentFolder() const
{
    return QDir::currentPath();
}

QString SystemDrives::rootOf(const QString& path) const
{
    // The mount point whose volume holds path, such as "/" for a file on the root file system.
    return QStorageInfo(path).rootPath();
}

}  // namespace quillset::platform
