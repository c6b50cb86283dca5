// SPDX-License-Identifier: Apache-2.0
// Opening a drawing file: the checks every file passes, then the reader its content asks for.
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drawings/drawing.h"
#include "drawings/dxf_drawing.h"
#include "drawings/dxf_reader.h"
#include "drawings/pdf_drawing.h"
#include "drawings/svg_drawing.h"
#include "system_error.h"

namespace orvanta {
namespace {

// The PDF header may follow some bytes of something else, as readers have always allowed.
constexpr qint64 kSniffBytes = 1024;

QString notReadable()
{
    return QStringLiteral("not a drawing file the host can read");
}

QString tooLarge(qint64 limit)
{
    return QStringLiteral("the file is larger than %1 MiB").arg(limit >> 20);
}

enum class Format { Json, Pdf, Gzip, Xml, Dxf, Unknown };

// Content that begins as JSON or XML is JSON or XML, whatever it mentions further on: a sheet
// named after a PDF version is no PDF.
Format formatOf(const QByteArray& head)
{
    if (head.startsWith("\x1f\x8b")) {
        return Format::Gzip;
    }
    QByteArrayView text(head);
    if (text.startsWith("\xEF\xBB\xBF")) {
        text = text.sliced(3);
    }
    // XML in UTF-16, with its byte order mark or without: its first character is '<'.
    if (text.startsWith("\xFF\xFE<") || text.startsWith("\xFE\xFF\0<") ||
        text.startsWith(QByteArrayView("<\0", 2)) || text.startsWith(QByteArrayView("\0<", 2))) {
        return Format::Xml;
    }
    if (dxf::looksLikeDxf(text)) {
        return Format::Dxf;
    }
    text = text.trimmed();
    if (text.isEmpty() || text.startsWith('{') || text.startsWith('[')) {
        return Format::Json;  // an empty file is a JSON drawing with nothing in it
    }
    if (text.startsWith('<')) {
        return Format::Xml;
    }
    return head.contains("%PDF-") ? Format::Pdf : Format::Unknown;
}

// Inflates gzip data, refusing anything that would grow past the limit.
std::optional<QByteArray> gunzip(const QByteArray& data, qint64 limit)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    QByteArray out;
    char chunk[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - stream.avail_out));
        if (out.size() > limit) {
            status = Z_MEM_ERROR;
        }
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

DrawingLoad loadDrawing(const QString& path)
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
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return DrawingLoad::failed(QStringLiteral("unreadable: ") + file->errorString());
    }
    // Every limit is checked against what is read too, so that a file that grew since the
    // check is still refused.
    auto readWhole = [&](qint64 limit) -> std::optional<QByteArray> {
        if (status.st_size > limit) {
            return std::nullopt;
        }
        QByteArray bytes = file->read(limit + 1);
        if (bytes.size() > limit) {
            return std::nullopt;
        }
        return bytes;
    };

    const Format format = formatOf(file->peek(kSniffBytes));
    switch (format) {
        case Format::Json: {
            const std::optional<QByteArray> json = readWhole(kMaxDrawingFileBytes);
            return json ? parseDrawing(*json) : DrawingLoad::failed(tooLarge(kMaxDrawingFileBytes));
        }
        case Format::Pdf:
            if (status.st_size > kMaxPdfFileBytes) {
                return DrawingLoad::failed(tooLarge(kMaxPdfFileBytes));
            }
            return loadPdfDrawing(path, static_cast<int>(file->handle()));
        case Format::Gzip:
        case Format::Xml: {
            std::optional<QByteArray> xml = readWhole(kMaxSvgFileBytes);
            if (!xml) {
                return DrawingLoad::failed(tooLarge(kMaxSvgFileBytes));
            }
            if (format == Format::Gzip) {
                xml = gunzip(*xml, kMaxSvgFileBytes);
                if (!xml) {
                    return DrawingLoad::failed(
                        QStringLiteral("the compressed file is damaged or larger than %1 MiB "
                                       "unpacked")
                            .arg(kMaxSvgFileBytes >> 20));
                }
            }
            if (!isSvgDocument(*xml)) {
                return DrawingLoad::failed(notReadable());
            }
            QString name = QFileInfo(path).completeBaseName();
            if (name.isEmpty()) {
                name = QStringLiteral("Sheet 1");
            }
            return loadSvgDrawing(*xml, name, path);
        }
        case Format::Dxf: {
            const std::optional<QByteArray> dxf = readWhole(dxf::kMaxFileBytes);
            return dxf ? loadDxfDrawing(*dxf) : DrawingLoad::failed(tooLarge(dxf::kMaxFileBytes));
        }
        case Format::Unknown:
            break;
    }
    return DrawingLoad::failed(notReadable());
}

}  // namespace orvanta
