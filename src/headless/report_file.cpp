// SPDX-License-Identifier: Apache-2.0
#include "report_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system_error.h"

namespace quillset::headless {
namespace {

// A report's first line is one JSON object naming a path and its outcome; enough of it is read
// to tell, however large the file.
constexpr qsizetype kFirstLineLimit = 64 * 1024;

bool isQuillsetReport(int fd)
{
    QByteArray head(kFirstLineLimit, '\0');
    const ssize_t got = ::pread(fd, head.data(), static_cast<size_t>(head.size()), 0);
    if (got <= 0) {
        return false;
    }
    head.truncate(got);
    const qsizetype end = head.indexOf('\n');
    if (end < 0) {
        return false;
    }
    const QJsonObject line = QJsonDocument::fromJson(head.left(end)).object();
    return line.contains(QStringLiteral("path")) && line.contains(QStringLiteral("outcome"));
}

}  // namespace

int openReportFile(const QString& path, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    const auto refuse = [&](const QString& reason) {
        *why = QStringLiteral("cannot write the report %1: %2").arg(path, reason);
        return -1;
    };
    // A FIFO is opened for writing only, since a reader of our own would always be found.
    struct stat named {};
    const bool fifo = ::stat(name.constData(), &named) == 0 && S_ISFIFO(named.st_mode);
    int fd =
        ::open(name.constData(), (fifo ? O_WRONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENXIO) {
        return refuse(QStringLiteral("it is a FIFO that nobody reads"));
    }
    if (fd < 0 && errno == EACCES) {
        // Write rights without read rights: nothing can be told of its content.
        return refuse(
            QStringLiteral("the file exists and cannot be read to tell whether it is a "
                           "report of Quillset's, so it is left as it is"));
    }
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        return refuse(platform::systemErrorText(errno));
    }
    struct stat status {};
    ::fstat(fd, &status);
    if (S_ISREG(status.st_mode) && status.st_size > 0) {
        if (!isQuillsetReport(fd)) {
            ::close(fd);
            return refuse(
                QStringLiteral("the file exists and is not a report of Quillset's, so "
                               "it is left as it is"));
        }
        if (::ftruncate(fd, 0) != 0) {
            const int error = errno;
            ::close(fd);
            return refuse(platform::systemErrorText(error));
        }
    }
    // Writes wait for a slow reader as any output does; only the opening must not.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace quillset::headless
