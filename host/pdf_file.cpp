// SPDX-License-Identifier: Apache-2.0
#include "pdf_file.h"

#include <zlib.h>

#include <charconv>
#include <cmath>

namespace orvanta::pdf {
namespace {

// A page's streams are tens of kilobytes of numbers: the fastest level, a small window and hash
// compress them nearly as well as the defaults, and zlib then neither allocates nor clears a
// quarter of a megabyte per stream.
constexpr int kWindowBits = 12;
// zlib takes the window as a power of two, so 12 gives a 4096-byte window; the memory level sets
// the hash size on zlib's scale of 1 to 9.
constexpr int kMemoryLevel = 5;

QByteArray deflated(const QByteArray& data)
{
    z_stream stream{};
    // Compresses in one call into a buffer that deflateBound sizes, so Z_FINISH should end the
    // stream at once. An empty result means failure, and setStream then stores the data as it is.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, kWindowBits, kMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, data.size())), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const bool finished = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    // total_out is read before deflateEnd frees the stream's state.
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return finished ? out : QByteArray();
}

}  // namespace

// A value that is not finite is written as 0, and so is one too large for the buffer. Trailing
// zeros are then cut: with 2 decimals, 12.50 becomes "12.5", 3.00 becomes "3", and -0.001 becomes
// "-0.00", then "-0", then "0".
void appendNumber(QByteArray& out, double value, int decimals)
{
    if (!std::isfinite(value)) {
        value = 0.0;
    }
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) {
        out += '0';
        return;
    }
    const char* last = end;
    // With decimals above zero, fixed output always has a dot, so the cutting stops there.
    while (decimals > 0 && last[-1] == '0') {
        --last;
    }
    if (decimals > 0 && last[-1] == '.') {
        --last;
    }
    const QByteArrayView digits(buffer, last - buffer);
    out += digits == "-0" ? QByteArrayView("0") : digits;
}

// Writes each UTF-16 code unit as four uppercase hex digits, so "A" gives <FEFF0041>, and a
// surrogate pair passes as its two units.
QByteArray textString(const QString& text)
{
    QByteArray out = "<FEFF";
    for (const QChar unit : text) {
        out += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0').toUpper();
    }
    out += '>';
    return out;
}

int FileBuilder::reserve()
{
    // Object numbers start at 1, one above the index of the body, because PDF keeps object 0 as
    // the head of the free list.
    bodies_.append(QByteArray());
    return static_cast<int>(bodies_.size());
}

void FileBuilder::setObject(int number, const QByteArray& body)
{
    // Expects a number that reserve returned, from 1 to the count of objects.
    bodies_[number - 1] = body;
}

void FileBuilder::setStream(int number, const QByteArray& data, const QByteArray& extraKeys)
{
    // Streams of 256 bytes or fewer are stored plain. Deflated output is used only if it is
    // strictly smaller: 1000 bytes that compress to 300 get /FlateDecode and /Length 300.
    // extraKeys are appended as given, so they need their own leading space.
    const QByteArray compressed = data.size() > 256 ? deflated(data) : QByteArray();
    const bool useDeflated = !compressed.isEmpty() && compressed.size() < data.size();
    const QByteArray& payload = useDeflated ? compressed : data;
    QByteArray body = "<< /Length " + QByteArray::number(payload.size());
    if (useDeflated) {
        body += " /Filter /FlateDecode";
    }
    body += extraKeys + " >>\nstream\n" + payload + "\nendstream";
    setObject(number, body);
}

int FileBuilder::addObject(const QByteArray& body)
{
    const int number = reserve();
    setObject(number, body);
    return number;
}

int FileBuilder::addStream(const QByteArray& data, const QByteArray& extraKeys)
{
    const int number = reserve();
    setStream(number, data, extraKeys);
    return number;
}

QByteArray FileBuilder::finish(int rootObject, int infoObject) const
{
    QByteArray file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    offsets.reserve(bodies_.size());
    // Objects go out in number order, each at its recorded byte offset; a reserved number that was
    // never set is written with an empty body.
    for (qsizetype i = 0; i < bodies_.size(); ++i) {
        offsets.append(file.size());
        file += QByteArray::number(i + 1) + " 0 obj\n" + bodies_[i] + "\nendobj\n";
    }
    const qsizetype xref = file.size();
    // Entry 0 is the free head with generation 65535. Every entry is exactly 20 bytes, and /Size
    // counts object 0 as well.
    file += "xref\n0 " + QByteArray::number(bodies_.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    file += "trailer\n<< /Size " + QByteArray::number(bodies_.size() + 1) + " /Root " +
            QByteArray::number(rootObject) + " 0 R /Info " + QByteArray::number(infoObject) +
            " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return file;
}

}  // namespace orvanta::pdf
