#pragma once

#include <QList>
#include <QString>

namespace quillset::platform {

struct Drive {
    QString rootPath;
    bool ready = true;
};

// The mounted volumes, in the system's order (on Windows the drive letters).
QList<Drive> mountedDrives();

}  // namespace quillset::platform
