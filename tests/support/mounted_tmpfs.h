// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quillset::fakes {

// A small file system of the test's own (tmpfs, with mount's options such as "size=128k" or
// "ro"), mounted at path while this lives. Mounting takes the right to: where it is refused,
// isMounted() is false and error() says why.
class MountedTmpfs {
public:
    MountedTmpfs(const QString& path, const QString& options) : path_(path)
    {
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                     QStringLiteral("tmpfs"), path});
        mounted_ = mount.waitForFinished(30000) && mount.exitCode() == 0;
        error_ = QString::fromLocal8Bit(mount.readAllStandardError());
    }
    ~MountedTmpfs()
    {
        if (mounted_) {
            QProcess::execute(QStringLiteral("umount"), {path_});
        }
    }
    MountedTmpfs(const MountedTmpfs&) = delete;
    MountedTmpfs& operator=(const MountedTmpfs&) = delete;

    bool isMounted() const { return mounted_; }
    QString error() const { return error_; }

private:
    QString path_;
    bool mounted_ = false;
    QString error_;
};

}  // namespace quillset::fakes
