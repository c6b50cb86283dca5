// SPDX-License-Identifier: Apache-2.0
// Opening a drawing file: the checks every file passes, then the reader its content asks for.
#include "format_registry.h"

#include <QFile>

#include <cerrno>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include "formats/drawing_file.h"
#include "formats/dxf/dxf_drawing.h"
#include "formats/own/own_drawing.h"
#include "formats/pdf/pdf_drawing.h"
#include "formats/svg/svg_drawing.h"
#include "system_error.h"

namespace orvanta {
namespace {

// Every format the host reads, asked in this order. Content that begins as JSON or XML is JSON
// or XML, whatever it mentions further on (a sheet named after a PDF version is no PDF), so the
// PDF header, which may follow some bytes of something else, is looked for last.
const DrawingFormat* const kFormats[] = {
    &kSvgFormat,
    &kDxfFormat,
    &kOwnDrawingFormat,
    &kPdfFormat,
};

// The PDF header may follow some bytes of something else, as readers have always allowed.
constexpr qint64 kSniffBytes = 1024;

}  // namespace

int DrawingFile::descriptor() const
{
    return static_cast<int>(file_.handle());
}

std::optional<QByteArray> DrawingFile::readWhole(qint64 limit) const
{
    // Checked against what is read too, so that a file that grew since it was opened is still
    // refused.
    if (status_.st_size > limit) {
        return std::nullopt;
    }
    // Room for what the file holds, not for the limit: reading a small file costs little.
    QByteArray bytes(qMin<qint64>(status_.st_size, limit) + 1, Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit) {
                return std::nullopt;
            }
            bytes.resize(qMin<qint64>(filled * 2, limit + 1));
        }
        const qint64 got = file_.read(bytes.data() + filled, bytes.size() - filled);
        if (got <= 0) {
            break;
        }
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

QString fileTooLarge(qint64 limit)
{
    return QStringLiteral("the file is larger than %1 MiB").arg(limit >> 20);
}

QString notADrawingFile()
{
    return QStringLiteral("not a drawing file the host can read");
}

DrawingLoad loadDrawing(const QString& path, UnnamedUnits units)
{
    // Opened without blocking and checked on the open file, so that a pipe or a device, or a
    // file swapped for one after a check, can never stall the host.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return DrawingLoad::failed(
            errno == ENOENT ? QStringLiteral("no such file")
                            : QStringLiteral("unreadable: %1").arg(systemErrorText(errno)));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool isDirectory = S_ISDIR(status.st_mode);
        ::close(fd);
        return DrawingLoad::failed(isDirectory ? QStringLiteral("it is a directory")
                                               : QStringLiteral("not a regular file"));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return DrawingLoad::failed(QStringLiteral("unreadable: ") + file.errorString());
    }
    const QByteArray peeked = file.peek(kSniffBytes);
    QByteArrayView head(peeked);
    if (head.startsWith("\xEF\xBB\xBF")) {
        head = head.sliced(3);
    }
    const DrawingFile opened(path, file, status, units);
    for (const DrawingFormat* format : kFormats) {
        if (format->recognises(head)) {
            return format->read(opened);
        }
    }
    return DrawingLoad::failed(notADrawingFile());
}

}  // namespace orvanta
