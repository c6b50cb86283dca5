// SPDX-License-Identifier: Apache-2.0
// An SVG file as the format registry meets it: plain or gzip-compressed XML.
#include <QFileInfo>

#include <zlib.h>

#include "formats/svg/svg_drawing.h"

namespace orvanta {
namespace {

bool isGzip(QByteArrayView head)
{
    return head.startsWith("\x1f\x8b");
}

bool recognisesSvg(QByteArrayView head)
{
    // XML in UTF-16, with its byte order mark or without: its first character is '<'.
    return isGzip(head) || head.startsWith("\xFF\xFE<") || head.startsWith("\xFE\xFF\0<") ||
           head.startsWith(QByteArrayView("<\0", 2)) || head.startsWith(QByteArrayView("\0<", 2)) ||
           head.trimmed().startsWith('<');
}

// Inflates gzip data, refusing anything that would grow past the limit.
std::optional<QByteArray> gunzip(const QByteArray& data, qint64 limit)
{
    z_stream stream{};
    // Adding 16 to the window bits has zlib accept only a gzip wrapper, not raw or zlib-wrapped
    // data, so a stream that merely begins like gzip but is not one fails here or in inflate.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    QByteArray out;
    char chunk[64 * 1024];
    int status = Z_OK;
    // inflate gives Z_OK while it makes progress and Z_STREAM_END at the end; a truncated stream
    // stops with Z_BUF_ERROR, which ends the loop and, not being Z_STREAM_END, refuses the data.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        // Each round yields what inflate put in the chunk: 64 KiB less what it left unused.
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - stream.avail_out));
        // The check follows the append, so the output may pass the limit by up to one 64 KiB chunk
        // before it is refused; Z_MEM_ERROR only serves to leave the loop with a status that fails
        // below.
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

DrawingLoad readSvg(const DrawingFile& file)
{
    // Any failed read is reported as the file being too large.
    std::optional<QByteArray> xml = file.readWhole(kMaxSvgFileBytes);
    if (!xml) {
        return DrawingLoad::failed(fileTooLarge(kMaxSvgFileBytes));
    }
    if (isGzip(*xml)) {
        // The packed file and its unpacked XML are each held to the same byte limit.
        xml = gunzip(*xml, kMaxSvgFileBytes);
        if (!xml) {
            return DrawingLoad::failed(
                QStringLiteral("the compressed file is damaged or larger than %1 MiB unpacked")
                    .arg(kMaxSvgFileBytes >> 20));
        }
    }
    if (!isSvgDocument(*xml)) {
        return DrawingLoad::failed(notADrawingFile());
    }
    // completeBaseName drops only the last suffix, so "plan.v2.svgz" gives "plan.v2"; a file named
    // ".svg" gives an empty name and falls back to "Sheet 1".
    QString name = QFileInfo(file.path()).completeBaseName();
    if (name.isEmpty()) {
        name = QStringLiteral("Sheet 1");
    }
    return loadSvgDrawing(*xml, name, file.path());
}

}  // namespace

const DrawingFormat kSvgFormat{recognisesSvg, readSvg};

}  // namespace orvanta
