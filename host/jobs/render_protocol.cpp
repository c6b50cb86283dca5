// SPDX-License-Identifier: Apache-2.0
#include "render_protocol.h"

#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace orvanta::jobs {
namespace {

// Fields in little-endian order, one after another.
class Writer {
public:
    // Each method appends its field and returns the writer, so a message is built in one chain.
    // Numbers go in little-endian order whatever the host's own order is, which is what Reader
    // expects.
    Writer& u16(quint16 value) { return raw(qToLittleEndian(value)); }
    Writer& u32(quint32 value) { return raw(qToLittleEndian(value)); }
    Writer& i32(qint32 value) { return raw(qToLittleEndian(value)); }
    Writer& u64(quint64 value) { return raw(qToLittleEndian(value)); }
    Writer& i64(qint64 value) { return raw(qToLittleEndian(value)); }
    // The double's bit pattern is copied into a 64-bit integer and sent as that. NaN and
    // infinities pass through unchanged; the decoders judge the values.
    Writer& f64(double value)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return u64(bits);
    }
    // A run of bytes is its length as a u32 followed by the bytes. For example, two bytes travel
    // as 02 00 00 00 and then the two bytes. Text is its UTF-8 bytes in the same form.
    Writer& bytes(const QByteArray& value)
    {
        u32(static_cast<quint32>(value.size()));
        bytes_.append(value);
        return *this;
    }
    Writer& text(const QString& value) { return bytes(value.toUtf8()); }
    // A stamp is 32 bytes: device, inode, size and modification time, in that order. Reader::stamp
    // reads them back in the same order.
    Writer& stamp(const FileStamp& value)
    {
        return u64(value.device).u64(value.inode).i64(value.size).i64(value.modifiedNs);
    }
    // Moves the buffer out, so it is called once, after the last field.
    QByteArray take() { return std::move(bytes_); }

private:
    template <typename T>
    Writer& raw(T value)
    {
        // The value has already been swapped to little-endian, so its bytes are appended as they
        // lie in memory.
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    QByteArray bytes_;
};

// Reads fields back; the first one that does not fit spoils the reader, and every later read
// gives zero, so that a message is checked once, at its end.
class Reader {
public:
    // The reader keeps a reference to the array, not a copy, so the array must outlive the reader.
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}

    quint16 u16() { return qFromLittleEndian(raw<quint16>()); }
    quint32 u32() { return qFromLittleEndian(raw<quint32>()); }
    qint32 i32() { return qFromLittleEndian(raw<qint32>()); }
    quint64 u64() { return qFromLittleEndian(raw<quint64>()); }
    qint64 i64() { return qFromLittleEndian(raw<qint64>()); }
    double f64()
    {
        const quint64 bits = u64();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // The length is checked against both the limit and the bytes still unread. For example, a
    // length of 10 with 3 bytes left spoils the reader. Once the reader is spoiled, u32 gives 0
    // and ok_ is false, so the result stays empty.
    QByteArray bytes(qint64 limit = kMaxPayloadBytes)
    {
        const quint32 length = u32();
        if (!ok_ || length > limit || length > bytes_.size() - at_) {
            ok_ = false;
            return {};
        }
        QByteArray value = bytes_.mid(at_, length);
        at_ += length;
        return value;
    }
    QString text()
    {
        // Text is capped at kMaxTextBytes (64 KiB). Bytes that are not UTF-8 decode to replacement
        // characters, so encoding them again gives different bytes, and that difference spoils the
        // reader.
        const QByteArray utf8 = bytes(kMaxTextBytes);
        // Text that is not UTF-8 is a broken message, not a name to show.
        if (QString::fromUtf8(utf8).toUtf8() != utf8) {
            ok_ = false;
        }
        return QString::fromUtf8(utf8);
    }
    // The elements of a braced list are evaluated left to right, so the four fields are read in
    // the order they were written.
    FileStamp stamp() { return {u64(), u64(), i64(), i64()}; }
    // Passes over bytes already checked to be there.
    void skip(qsizetype size)
    {
        if (size > bytes_.size() - at_) {
            ok_ = false;
            return;
        }
        at_ += size;
    }
    // Whether every field fitted and nothing is left over.
    bool whole() const { return ok_ && at_ == bytes_.size(); }
    bool ok() const { return ok_; }
    void spoil() { ok_ = false; }

private:
    template <typename T>
    T raw()
    {
        T value{};
        // A short read leaves at_ where it was and returns a zero value, so every later read fails
        // too.
        if (!ok_ || bytes_.size() - at_ < qsizetype(sizeof value)) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, bytes_.constData() + at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    const QByteArray& bytes_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

// A partly read value is thrown away; the caller sees only nullopt.
template <typename T>
std::optional<T> ifWhole(const Reader& reader, T value)
{
    return reader.whole() ? std::optional<T>(std::move(value)) : std::nullopt;
}

quint16 toU16(UnnamedUnits units)
{
    return static_cast<quint16>(units);
}

UnnamedUnits unitsOf(Reader& reader)
{
    const quint16 units = reader.u16();
    // Any code above Inches spoils the reader; ByDrawing is returned only so that the function has
    // something to return.
    if (units > static_cast<quint16>(UnnamedUnits::Inches)) {
        reader.spoil();
        return UnnamedUnits::ByDrawing;
    }
    return static_cast<UnnamedUnits>(units);
}

void writeFolders(Writer& writer, const QStringList& folders)
{
    // Only the first kMaxReadableFolders (256) folders are sent; the rest are dropped. This way
    // the far side never receives a count it would reject.
    const QStringList kept = folders.mid(0, kMaxReadableFolders);
    writer.u32(static_cast<quint32>(kept.size()));
    for (const QString& folder : kept) {
        writer.text(folder);
    }
}

QStringList readFolders(Reader& reader)
{
    const quint32 count = reader.u32();
    // A count above 256 spoils the reader before any folder is read. Each folder is also held to
    // the 64 KiB text limit.
    if (count > static_cast<quint32>(kMaxReadableFolders)) {
        reader.spoil();
        return {};
    }
    QStringList folders;
    for (quint32 i = 0; i < count; ++i) {
        folders << reader.text();
    }
    return folders;
}

bool isPdf(const QByteArray& bytes)
{
    return bytes.startsWith("%PDF-");
}

}  // namespace

// An empty list means the folder that holds the drawing. For example, a path of a/b/site.dxf gives
// the absolute form of a/b.
QStringList foldersToRead(const QString& path, const QStringList& readable)
{
    return readable.isEmpty() ? QStringList{QFileInfo(path).absolutePath()} : readable;
}

QByteArray encodeHeader(Kind kind, quint32 job, qsizetype length)
{
    // 4 + 2 + 2 + 4 + 4 bytes make the 16 of kHeaderBytes.
    Writer writer;
    writer.u32(kFrameMagic)
        .u16(kProtocolVersion)
        .u16(static_cast<quint16>(kind))
        .u32(job)
        .u32(static_cast<quint32>(length));
    return writer.take();
}

std::optional<FrameHeader> decodeHeader(const char* bytes, QString* why)
{
    // Exactly kHeaderBytes are read from bytes, so the caller must hold that many. Because of
    // that, the reads below cannot fail.
    const QByteArray header(bytes, kHeaderBytes);
    Reader reader(header);
    const quint32 magic = reader.u32();
    const quint16 version = reader.u16();
    const quint16 kind = reader.u16();
    FrameHeader out;
    out.job = reader.u32();
    out.length = reader.u32();
    // Magic and version are checked before the kind, so a peer speaking something else is reported
    // as another protocol rather than as an unknown kind.
    if (magic != kFrameMagic || version != kProtocolVersion) {
        *why = QStringLiteral("the renderer spoke another protocol");
        return std::nullopt;
    }
    switch (static_cast<Kind>(kind)) {
        case Kind::Load:
        case Kind::Draw:
        case Kind::Bind:
        case Kind::Forget:
        case Kind::Loaded:
        case Kind::Page:
        case Kind::Failed:
            break;
        default:
            *why = QStringLiteral("the renderer sent a message of an unknown kind");
            return std::nullopt;
    }
    // Frames of up to 1 GiB pass this check, and the message then reads "larger than 1024 MiB".
    if (out.length > kMaxPayloadBytes) {
        *why = QStringLiteral("the renderer sent a message larger than %1 MiB")
                   .arg(kMaxPayloadBytes >> 20);
        return std::nullopt;
    }
    out.kind = static_cast<Kind>(kind);
    return out;
}

QByteArray frame(Kind kind, quint32 job, const QByteArray& payload)
{
    return encodeHeader(kind, job, payload.size()) + payload;
}

QByteArray encode(const LoadRequest& request)
{
    Writer writer;
    // The field order here must match decodeLoadRequest field for field.
    writer.u64(request.key).text(request.path).u16(toU16(request.units));
    writeFolders(writer, request.readable);
    return writer.take();
}

QByteArray encode(const DrawRequest& request)
{
    Writer writer;
    writer.u64(request.document.key)
        .text(request.document.path)
        .stamp(request.document.stamp)
        .u16(toU16(request.document.units));
    writeFolders(writer, request.document.readable);
    // The paper's width is written before its height, matching the order in which
    // decodeDrawRequest reads them.
    writer.i32(request.sheet)
        .text(request.documentTitle)
        .i32(static_cast<qint32>(request.setup.paperCode))
        .i32(static_cast<qint32>(request.setup.orientationCode))
        .f64(request.setup.scale)
        .f64(request.setup.userPaperMm.width())
        .f64(request.setup.userPaperMm.height())
        .text(request.stamp);
    return writer.take();
}

QByteArray encode(const BindRequest& request)
{
    Writer writer;
    // A bind is laid out as the title, the page count, then a name and a PDF for each page.
    writer.text(request.title).u32(static_cast<quint32>(request.pages.size()));
    for (const BindPage& page : request.pages) {
        writer.text(page.sheetName).bytes(page.pdf);
    }
    return writer.take();
}

QByteArray encode(const ForgetRequest& request)
{
    return Writer().u64(request.key).take();
}

QByteArray encode(const LoadedReply& reply)
{
    Writer writer;
    writer.stamp(reply.stamp)
        .i32(reply.drawing.type)
        .i32(reply.drawing.currentSheet)
        .i32(reply.drawing.loadErrors)
        .u32(static_cast<quint32>(reply.drawing.sheets.size()));
    for (const SheetSummary& sheet : reply.drawing.sheets) {
        writer.text(sheet.name)
            .i32(toInt(sheet.sizeCode))
            .f64(sheet.sizeMm.width())
            .f64(sheet.sizeMm.height());
    }
    return writer.take();
}

QByteArray encode(const PageReply& reply)
{
    Writer writer;
    // At most 64 warnings are sent, each cut to 1024 characters. That keeps them within the
    // decoder's count limit and its 64 KiB text limit.
    const QStringList warnings = reply.warnings.mid(0, kMaxWarnings);
    writer.bytes(reply.pdf).u32(static_cast<quint32>(warnings.size()));
    for (const QString& warning : warnings) {
        writer.text(warning.left(1024));
    }
    return writer.take();
}

QByteArray encode(const FailedReply& reply)
{
    // The reason is cut to 4096 characters, well inside the text limit.
    return Writer().u16(static_cast<quint16>(reply.kind)).text(reply.why.left(4096)).take();
}

std::optional<LoadRequest> decodeLoadRequest(const QByteArray& payload)
{
    Reader reader(payload);
    LoadRequest request;
    request.key = reader.u64();
    request.path = reader.text();
    request.units = unitsOf(reader);
    request.readable = readFolders(reader);
    return ifWhole(reader, request);
}

std::optional<DrawRequest> decodeDrawRequest(const QByteArray& payload)
{
    Reader reader(payload);
    DrawRequest request;
    request.document.key = reader.u64();
    request.document.path = reader.text();
    request.document.stamp = reader.stamp();
    request.document.units = unitsOf(reader);
    request.document.readable = readFolders(reader);
    request.sheet = reader.i32();
    request.documentTitle = reader.text();
    PageSetup& setup = request.setup;
    setup.paperCode = static_cast<PaperCode>(reader.i32());
    setup.orientationCode = static_cast<OrientationCode>(reader.i32());
    setup.scale = reader.f64();
    // The width is read into its own variable because the order in which function arguments are
    // evaluated is unspecified. Reading both inside the constructor call could swap the two sides.
    const double userWidth = reader.f64();
    setup.userPaperMm = QSizeF(userWidth, reader.f64());
    request.stamp = reader.text();
    // A negative sheet, or a scale that is negative or not finite, spoils the reader. A scale of 0
    // is accepted.
    if (request.sheet < 0 || !std::isfinite(setup.scale) || setup.scale < 0) {
        reader.spoil();
    }
    return ifWhole(reader, request);
}

std::optional<BindRequest> decodeBindRequest(const QByteArray& payload)
{
    Reader reader(payload);
    BindRequest request;
    request.title = reader.text();
    const quint32 count = reader.u32();
    // Every page takes at least its two lengths.
    if (count > payload.size() / 8) {
        reader.spoil();
    }
    // The loop stops at the first spoiled read, so a large false count does not spin on empty
    // reads.
    for (quint32 i = 0; i < count && reader.ok(); ++i) {
        BindPage page;
        page.sheetName = reader.text();
        page.pdf = reader.bytes();
        request.pages.append(std::move(page));
    }
    return ifWhole(reader, request);
}

std::optional<ForgetRequest> decodeForgetRequest(const QByteArray& payload)
{
    Reader reader(payload);
    ForgetRequest request;
    request.key = reader.u64();
    return ifWhole(reader, request);
}

std::optional<LoadedReply> decodeLoadedReply(const QByteArray& payload)
{
    Reader reader(payload);
    LoadedReply reply;
    reply.stamp = reader.stamp();
    reply.drawing.type = reader.i32();
    reply.drawing.currentSheet = reader.i32();
    reply.drawing.loadErrors = reader.i32();
    const quint32 count = reader.u32();
    // A sheet takes at least its name's length, its code and its two sides.
    if (count > kMaxSheets || count > payload.size() / 24) {
        reader.spoil();
    }
    for (quint32 i = 0; i < count && reader.ok(); ++i) {
        SheetSummary sheet;
        sheet.name = reader.text();
        sheet.sizeCode = static_cast<SheetSizeCode>(reader.i32());
        const double width = reader.f64();
        const double height = reader.f64();
        // The check is negated so that a NaN side, which fails every comparison, spoils the reader
        // as well.
        if (!(width >= 0 && width <= kMaxSheetMm && height >= 0 && height <= kMaxSheetMm)) {
            reader.spoil();
        }
        sheet.sizeMm = QSizeF(width, height);
        reply.drawing.sheets.append(std::move(sheet));
    }
    const qsizetype sheets = reply.drawing.sheets.size();
    // When there are sheets, currentSheet must index one of them. With no sheets, any value
    // passes.
    if (sheets > 0 && (reply.drawing.currentSheet < 0 || reply.drawing.currentSheet >= sheets)) {
        reader.spoil();
    }
    return ifWhole(reader, reply);
}

std::optional<PageReply> decodePageReply(QByteArray payload)
{
    PageReply reply;
    qsizetype pdfLength = 0;
    {
        Reader reader(payload);
        const quint32 length = reader.u32();
        // If fewer than 4 bytes arrive, reader.ok() is false and the other tests are never made. A
        // PDF shorter than 5 bytes cannot match the signature and is rejected. fromRawData looks
        // at the bytes without copying them.
        if (!reader.ok() || length > payload.size() - 4 ||
            !isPdf(
                QByteArray::fromRawData(payload.constData() + 4, std::min<qsizetype>(length, 5)))) {
            return std::nullopt;
        }
        pdfLength = length;
        // This cannot fail, because the length was checked against the remaining size above.
        reader.skip(length);
        const quint32 count = reader.u32();
        if (count > kMaxWarnings) {
            return std::nullopt;
        }
        for (quint32 i = 0; i < count && reader.ok(); ++i) {
            reply.warnings.append(reader.text());
        }
        if (!reader.whole()) {
            return std::nullopt;
        }
    }
    // For a length of 1000, the payload is cut to 1004 bytes and its first 4 are removed, leaving
    // exactly the PDF's 1000 bytes in the same buffer.
    payload.truncate(4 + pdfLength);
    payload.remove(0, 4);
    reply.pdf = std::move(payload);
    return reply;
}

std::optional<FailedReply> decodeFailedReply(const QByteArray& payload)
{
    Reader reader(payload);
    FailedReply reply;
    const quint16 kind = reader.u16();
    reply.why = reader.text();
    // Only the three known kinds are accepted. The reason is read first either way, so its length
    // is still checked.
    if (kind != quint16(FailureKind::Refused) && kind != quint16(FailureKind::OutOfMemory) &&
        kind != quint16(FailureKind::CannotStart)) {
        reader.spoil();
    }
    reply.kind = static_cast<FailureKind>(kind);
    return ifWhole(reader, reply);
}

}  // namespace orvanta::jobs
