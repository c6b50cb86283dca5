// SPDX-License-Identifier: Apache-2.0
#include "files_beneath.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvanta {

// openat2 lets the kernel refuse escapes from the folder and links of any kind. The
// component-by-component walk runs only when the kernel lacks the call (ENOSYS), and any other
// failure returns a closed descriptor.
UniqueFd openBeneath(int folder, const QString& relativePath)
{
    const QByteArray path = QFile::encodeName(relativePath);
    // O_NONBLOCK keeps opening a FIFO or a device from waiting.
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
#ifdef SYS_openat2
    open_how how{};
    how.flags = kFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long opened = ::syscall(SYS_openat2, folder, path.constData(), &how, sizeof how);
    if (opened >= 0 || errno != ENOSYS) {
        return UniqueFd(static_cast<int>(opened));
    }
#endif
    // Without openat2: one component at a time, none of them a link.
    UniqueFd at(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    const QList<QByteArray> parts = path.split('/');
    for (qsizetype i = 0; i < parts.size() && at.isOpen(); ++i) {
        const QByteArray& part = parts[i];
        // An empty component (a leading slash or a doubled slash), "." or ".." ends the walk, so
        // absolute paths fail here too.
        if (part.isEmpty() || part == "." || part == "..") {
            return UniqueFd();
        }
        const bool last = i + 1 == parts.size();
        // Each directory on the way is opened O_PATH with O_DIRECTORY and O_NOFOLLOW, so a link
        // there fails instead of being opened. A failure closes at and ends the loop.
        at = UniqueFd(::openat(at.get(), part.constData(),
                               (last ? kFlags : O_PATH | O_DIRECTORY | O_CLOEXEC) | O_NOFOLLOW));
    }
    return at;
}

// With folder /d, "a/../b.png" gives "b.png", while "../x" and "/d" itself give an empty string.
// folderPath must not end in a slash, because a cleaned path never contains a doubled slash.
QString pathBeneath(const QString& folderPath, const QString& path)
{
    const QString absolute =
        QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir(folderPath).filePath(path));
    return absolute.startsWith(folderPath + u'/') ? absolute.mid(folderPath.size() + 1) : QString();
}

std::optional<QByteArray> readBeneath(int folder, const QString& relativePath, qint64 limit)
{
    UniqueFd fd = openBeneath(folder, relativePath);
    struct stat status {};
    // What was opened is judged, not the name.
    if (!fd.isOpen() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > limit) {
        return std::nullopt;
    }
    QFile in;
    if (!in.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        return std::nullopt;
    }
    // The QFile now closes the descriptor, so UniqueFd gives it up instead of closing it a second
    // time.
    fd.release();
    // Reading one byte past the limit catches a file that grew after fstat.
    QByteArray bytes = in.read(limit + 1);
    if (bytes.size() > limit) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace orvanta
