// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QList>
#include <QString>

namespace quillset::platform {

struct Drive {
    QString rootPath;
    bool ready = true;
};

// The drives and the process's current folder, as the system reports them when asked.
class DriveService {
public:
    virtual ~DriveService() = default;
    // The mounted volumes, in the system's order (on Windows the drive letters).
    virtual QList<Drive> drives() const = 0;
    virtual QString currentFolder() const = 0;
    // The root of the volume that holds path.
    virtual QString rootOf(const QString& path) const = 0;
};

class SystemDrives : public DriveService {
public:
    QList<Drive> drives() const override;
    QString currentFolder() const override;
    QString rootOf(const QString& path) const override;
};

}  // namespace quillset::platform
