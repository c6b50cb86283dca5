// SPDX-License-Identifier: Apache-2.0
#include "dwg_mark.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "unique_fd.h"

namespace orvanta {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

bool hasDwgVersionMark(QByteArrayView head)
{
    // Fewer than six bytes never hold a mark, and the checks below index bytes 4 and 5.
    if (head.size() < 6 || !head.startsWith("AC")) {
        return false;
    }
    // "AC1015": releases 13 and later.
    if (head.sliced(2, 2) == "10" && isDigit(head[4]) && isDigit(head[5])) {
        return true;
    }
    // "AC1.40", "AC2.10": the releases before.
    return (head[2] == '1' || head[2] == '2') && head[3] == '.' && isDigit(head[4]) &&
           isDigit(head[5]);
}

std::optional<struct stat> dwgFileStatus(const QString& path)
{
    const UniqueFd fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    // fstat is used on the open descriptor, not stat on the path, so the status and the bytes read
    // come from the same file even if the path is replaced meanwhile.
    if (!fd.isOpen() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    char head[6];
    // A short read, such as from a 4-byte file, is rejected just like a missing mark.
    const ssize_t got = ::pread(fd.get(), head, sizeof head, 0);
    if (got != static_cast<ssize_t>(sizeof head) || !hasDwgVersionMark(QByteArrayView(head, got))) {
        return std::nullopt;
    }
    return status;
}

}  // namespace orvanta
