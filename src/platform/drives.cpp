#include "drives.h"

#include <QStorageInfo>

namespace quillset::platform {

QList<Drive> mountedDrives()
{
    QList<Drive> drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        drives.append({volume.rootPath(), volume.isValid() && volume.isReady()});
    }
    return drives;
}

}  // namespace quillset::platform
