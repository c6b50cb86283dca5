// SPDX-License-Identifier: Apache-2.0
#include "system_services.h"

#include <QFileInfo>
#include <QProcess>

namespace quillset::platform {

// Decides whether a path names a regular, visible file that exists.
bool QtFileSearch::isOrdinaryFile(const std::string& path) const
{
    // The path's bytes are read in the local 8-bit encoding before Qt looks at the file.
    const QFileInfo info(QString::fromLocal8Bit(path.c_str()));
    return info.exists() && info.isFile() && !info.isHidden();
}

bool QtProcessStarter::start(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    // The empty argument list means the program starts with no arguments, and the call does not
    // wait for it to end.
    return QProcess::startDetached(QString::fromLocal8Bit(path.c_str()), {});
}

}  // namespace quillset::platform
