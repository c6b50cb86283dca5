// SPDX-License-Identifier: Apache-2.0
#include "dxf_pairs.h"

#include <QRegularExpression>
#include <QUtf8StringView>
#include <QtEndian>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include <iconv.h>

namespace orvanta::dxf {
namespace {

// The 22 bytes, the closing nul included, that open a binary DXF file; the explicit length keeps
// that nul in the view. isBinaryDxf tests for them, and binaryAsText skips past them before
// reading pairs.
constexpr QByteArrayView kBinarySentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

// Without the blanks around it: group codes are written right-aligned, values mostly without
// any, so the common case costs a look at each end.
QByteArrayView withoutBlanks(QByteArrayView text)
{
    // Only these blanks are stripped; '\n' is not among them.
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && blank(text[first])) {
        ++first;
    }
    while (last > first && blank(text[last - 1])) {
        --last;
    }
    // For example "  8\r" gives "8", and a line of blanks only gives an empty view, since first
    // meets last.
    return text.sliced(first, last - first);
}

int lineAt(QByteArrayView text, qsizetype offset)
{
    return static_cast<int>(text.first(offset).count('\n')) + 1;
}

// How a binary file stores a group code's value.
enum class Stored { Text, Bool, Int16, Int32, Int64, Double, Chunk };

// The ranges do not overlap, so their order does not matter. For example 290 is a one-byte bool,
// 70 two bytes, 1071 four, 10 an eight-byte double, 310 a length-prefixed chunk, and any code not
// listed, such as 0, 8 or 999, is nul-terminated text.
Stored storedAs(int code)
{
    const auto in = [code](int first, int last) { return code >= first && code <= last; };
    if (in(290, 299)) {
        return Stored::Bool;
    }
    if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) ||
        in(1060, 1070)) {
        return Stored::Int16;
    }
    if (in(90, 99) || in(420, 459) || code == 1071) {
        return Stored::Int32;
    }
    if (in(160, 169)) {
        return Stored::Int64;
    }
    if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059)) {
        return Stored::Double;
    }
    if (in(310, 319) || code == 1004) {
        return Stored::Chunk;
    }
    return Stored::Text;
}

// A binary file written out as DXF text, pair by pair. Files up to R12 store group codes in one
// byte (255 and two more for extended data), later ones in two.
std::variant<QByteArray, Damage> binaryAsText(const QByteArray& bytes)
{
    const QByteArrayView data = QByteArrayView(bytes).sliced(kBinarySentinel.size());
    // A file normally opens with group code 0. With two-byte codes its second byte is the code's
    // zero high byte (00 00 'S'…); with one-byte codes it is already the first character of the
    // value (00 'S'…).
    const bool oneByteCodes = data.size() > 1 && data[1] != '\0';
    QByteArray text;
    text.reserve(data.size() * 2);
    qsizetype at = 0;
    int pairs = 0;
    const auto damage = [&](const char* what) {
        return Damage{QString::fromLatin1(what), 2 * pairs + 1};
    };
    // Hands back the next n bytes and advances at, or gives nullopt without moving when fewer than
    // n remain.
    const auto take = [&](qsizetype n) -> std::optional<QByteArrayView> {
        if (data.size() - at < n) {
            return std::nullopt;
        }
        const QByteArrayView bytes = data.sliced(at, n);
        at += n;
        return bytes;
    };
    char number[32];
    while (at < data.size()) {
        int code = 0;
        // In one-byte mode the byte 255 announces a two-byte little-endian code that follows; in
        // two-byte mode every code takes two bytes.
        if (oneByteCodes && static_cast<quint8>(data[at]) != 255) {
            code = static_cast<quint8>(data[at++]);
        } else {
            // Steps over the 255 byte before reading the two-byte code; there is no such byte in
            // two-byte mode.
            at += oneByteCodes ? 1 : 0;
            const auto two = take(2);
            if (!two) {
                return damage("the file ends inside a group code");
            }
            code = qFromLittleEndian<quint16>(two->data());
        }
        // The code line is written in decimal, e.g. bytes E8 03 become "1000".
        text += QByteArray::number(code) + '\n';
        // to_chars gives the shortest text that reads back to the same value, for doubles too; 32
        // characters hold any such double or 64-bit integer.
        const auto written = [&](auto value) {
            const auto end = std::to_chars(number, number + sizeof number, value).ptr;
            text.append(number, end - number);
        };
        switch (storedAs(code)) {
            case Stored::Text: {
                // A text value runs to its nul. Newlines and CRs inside it become spaces, because
                // a line break would shift every later code and value line out of step.
                const qsizetype end = data.indexOf('\0', at);
                if (end < 0) {
                    return damage("the file ends inside a text value");
                }
                QByteArray value = data.sliced(at, end - at).toByteArray();
                text += value.replace('\n', ' ').replace('\r', ' ');
                at = end + 1;
                break;
            }
            case Stored::Bool: {
                const auto b = take(1);
                if (!b) {
                    return damage("the file ends inside a value");
                }
                written(int(static_cast<quint8>((*b)[0])));
                break;
            }
            case Stored::Int16:
            case Stored::Int32:
            case Stored::Int64: {
                // storedAs is asked again only to choose the width, 2, 4 or 8 bytes.
                const Stored kind = storedAs(code);
                const auto b = take(kind == Stored::Int16 ? 2 : kind == Stored::Int32 ? 4 : 8);
                if (!b) {
                    return damage("the file ends inside a value");
                }
                if (kind == Stored::Int16) {
                    written(qFromLittleEndian<qint16>(b->data()));
                } else if (kind == Stored::Int32) {
                    written(qFromLittleEndian<qint32>(b->data()));
                } else {
                    written(qFromLittleEndian<qint64>(b->data()));
                }
                break;
            }
            case Stored::Double: {
                const auto b = take(8);
                if (!b) {
                    return damage("the file ends inside a value");
                }
                // The bits are read little-endian into an integer and then copied into a double,
                // so the host's byte order does not matter.
                const quint64 raw = qFromLittleEndian<quint64>(b->data());
                double value = 0;
                std::memcpy(&value, &raw, sizeof value);
                written(value);
                break;
            }
            case Stored::Chunk: {
                // A chunk is one length byte (0 to 255) and that many bytes. It is written as
                // upper-case hex, two characters a byte, so bytes 0A FF become "0AFF".
                const auto length = take(1);
                const auto chunk = length ? take(static_cast<quint8>((*length)[0])) : std::nullopt;
                if (!chunk) {
                    return damage("the file ends inside binary data");
                }
                text += chunk->toByteArray().toHex().toUpper();
                break;
            }
        }
        // Each pair ends as exactly two lines, which the line numbers in damage rely on.
        text += '\n';
        ++pairs;
    }
    return text;
}

// The value two lines below a header variable's name, from the head of the file.
QByteArrayView headerValue(QByteArrayView text, QByteArrayView name)
{
    // Only the first MiB is searched, and the first occurrence of the name there counts, wherever
    // it sits.
    const QByteArrayView head = text.first(std::min<qsizetype>(text.size(), 1 << 20));
    const qsizetype at = head.indexOf(name);
    if (at < 0) {
        return {};
    }
    qsizetype start = at;
    // Passes the end of the name line and then the group-code line. So "$ACADVER\n  1\nAC1027\n"
    // yields "AC1027", with trimmed dropping blanks and a '\r'.
    for (int skipped = 0; skipped < 2; ++skipped) {
        start = head.indexOf('\n', start);
        if (start < 0) {
            return {};
        }
        ++start;
    }
    const qsizetype end = head.indexOf('\n', start);
    return head.sliced(start, (end < 0 ? head.size() : end) - start).trimmed();
}

// Whether offset lies in a section that draws nothing and names nothing that prints (the
// classes of the program that wrote the file, its preview, its data store), where text that
// does not decode may be passed over.
bool inSectionThatDrawsNothing(QByteArrayView text, qsizetype offset)
{
    // Walks back through each "SECTION" before offset. The first one found standing alone on its
    // line decides, so a "SECTION" that is part of a value is passed by.
    for (qsizetype at = text.lastIndexOf(QByteArrayView("SECTION"), offset); at > 0;
         at = text.lastIndexOf(QByteArrayView("SECTION"), at - 1)) {
        const qsizetype lineStart = text.lastIndexOf('\n', at) + 1;
        const qsizetype lineEnd = text.indexOf('\n', at);
        if (lineEnd < 0 || text.sliced(lineStart, lineEnd - lineStart).trimmed() != "SECTION") {
            continue;
        }
        // After the SECTION line comes the group-code line, then the line holding the section's
        // name.
        const qsizetype codeEnd = text.indexOf('\n', lineEnd + 1);
        const qsizetype nameEnd = codeEnd < 0 ? -1 : text.indexOf('\n', codeEnd + 1);
        if (nameEnd < 0) {
            return false;
        }
        const QByteArrayView name = text.sliced(codeEnd + 1, nameEnd - codeEnd - 1).trimmed();
        // Only these three names give true; the nearest section being any other gives false.
        return name == "CLASSES" || name == "THUMBNAILIMAGE" || name == "ACDSDATA";
    }
    return false;
}

// iconv's name for a DXF code page: ANSI_1252 is CP1252, DOS850 is CP850, and so on.
QByteArray iconvName(QByteArrayView codePage)
{
    // Upper-casing lets lower-case names match. For example ISO8859-1 becomes ISO-8859-1, and a
    // name of no known pattern goes to iconv as it stands.
    const QByteArray page = codePage.toByteArray().toUpper();
    if (page.startsWith("ANSI_") || page.startsWith("DOS")) {
        return "CP" + page.mid(page.startsWith("ANSI_") ? 5 : 3);
    }
    if (page.startsWith("ISO8859-")) {
        return "ISO-8859-" + page.mid(8);
    }
    return page;
}

std::variant<QByteArray, Damage> fromCodePage(const QByteArray& text, QByteArrayView codePage,
                                              int* passedOver)
{
    const QByteArray from = iconvName(codePage);
    const iconv_t converter = iconv_open("UTF-8", from.constData());
    // iconv_open returns (iconv_t)-1 when it cannot convert from that name.
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return Damage{QStringLiteral("its code page %1 is not one the host knows")
                          .arg(QString::fromLatin1(codePage)),
                      lineAt(text, text.indexOf("$DWGCODEPAGE"))};
    }
    // Output starts at 1.5 times the input plus 64 bytes, and doubles on E2BIG.
    QByteArray out(text.size() + text.size() / 2 + 64, Qt::Uninitialized);
    char* in = const_cast<char*>(text.constData());
    std::size_t inLeft = text.size();
    std::size_t written = 0;
    while (inLeft > 0) {
        char* to = out.data() + written;
        std::size_t outLeft = out.size() - written;
        // iconv moves in, inLeft, to and outLeft past what it converted, so the next turn of the
        // loop resumes where it stopped.
        const std::size_t result = iconv(converter, &in, &inLeft, &to, &outLeft);
        // Recomputed from outLeft, so bytes already converted survive a resize.
        written = out.size() - outLeft;
        // Any result but -1 means all the input was converted.
        if (result != static_cast<std::size_t>(-1)) {
            break;
        }
        // A byte that will not convert, inside CLASSES, THUMBNAILIMAGE or ACDSDATA, is replaced by
        // '?', skipped and counted, and conversion goes on.
        if (errno != E2BIG && inSectionThatDrawsNothing(text, in - text.constData()) &&
            outLeft > 0) {
            // A byte of a section that draws nothing: a question mark in its place.
            *to = '?';
            written += 1;
            ++in;
            --inLeft;
            ++*passedOver;
            continue;
        }
        if (errno != E2BIG) {
            iconv_close(converter);
            return Damage{QStringLiteral("its text is not in its code page %1")
                              .arg(QString::fromLatin1(codePage)),
                          lineAt(text, in - text.constData())};
        }
        // E2BIG means only that the output is full; in and written still mark the place to resume.
        out.resize(out.size() * 2);
    }
    iconv_close(converter);
    out.truncate(static_cast<qsizetype>(written));
    return out;
}

// ASCII bytes read as the same characters in UTF-8 and in the ANSI_ and DOS code pages, so such
// text needs no conversion.
bool isAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// Drops a UTF-8 byte order mark and turns a bare-CR file's CRs into LFs. Other files come back
// unchanged, since splitPairs drops a CR before each LF itself.
QByteArray withPlainLineEnds(const QByteArray& text)
{
    constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");
    const bool marked = text.startsWith(kByteOrderMark);
    // The first line's end tells how the file ends its lines; it comes within the first few
    // bytes, since a group code starts every file.
    const QByteArrayView head = QByteArrayView(text).first(std::min<qsizetype>(text.size(), 4096));
    const qsizetype firstBreak = head.indexOf('\r');
    // True when the first CR comes before any LF and is not followed by one. "0\rSECTION\r"
    // counts; "0\r\nSECTION" does not.
    const bool crOnly = firstBreak >= 0 && head.first(firstBreak).indexOf('\n') < 0 &&
                        (firstBreak + 1 == text.size() || text[firstBreak + 1] != '\n');
    if (!marked && !crOnly) {
        return text;
    }
    QByteArray plain = marked ? text.sliced(kByteOrderMark.size()) : text;
    if (crOnly) {
        // Every CR is replaced, those inside values too.
        plain.replace('\r', '\n');
    }
    return plain;
}

bool isBinaryDxf(QByteArrayView bytes)
{
    return bytes.startsWith(kBinarySentinel);
}

std::variant<QByteArray, Damage> asUtf8Text(const QByteArray& bytes, int* passedOver)
{
    int passed = 0;
    // A local counter stands in, so the code below can count without testing for null.
    if (passedOver == nullptr) {
        passedOver = &passed;
    }
    QByteArray text;
    if (!isBinaryDxf(bytes)) {
        text = withPlainLineEnds(bytes);
    } else {
        auto written = binaryAsText(bytes);
        if (std::holds_alternative<Damage>(written)) {
            return written;
        }
        text = std::get<QByteArray>(std::move(written));
    }
    // From AC1021 on a file is UTF-8. Before, its code page; a file that names no version is
    // taken as UTF-8 when it reads as such.
    const QByteArrayView version = headerValue(text, "$ACADVER");
    const bool utf8 = QUtf8StringView(text).isValidUtf8();
    // The comparison is bytewise, so "AC1027" passes and "AC1018" does not. No version with
    // invalid UTF-8 falls through to the code page.
    if (version >= QByteArrayView("AC1021") || (version.isEmpty() && utf8)) {
        if (utf8) {
            return text;
        }
        // Line by line, so the first bad line can be reported; offset tracks each line's start,
        // plus 1 for its '\n'.
        QList<QByteArray> lines = text.split('\n');
        qsizetype offset = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const qsizetype length = lines[i].size();
            if (!QUtf8StringView(lines[i]).isValidUtf8()) {
                if (!inSectionThatDrawsNothing(text, offset)) {
                    return Damage{QStringLiteral("its text is not UTF-8"), static_cast<int>(i) + 1};
                }
                // fromUtf8 puts U+FFFD in place of bad sequences, which makes the line valid
                // UTF-8.
                lines[i] = QString::fromUtf8(lines[i]).toUtf8();
                ++*passedOver;
            }
            offset += length + 1;
        }
        if (*passedOver > 0) {
            return lines.join('\n');
        }
    }
    // Reached for versions before AC1021, and for unversioned files that are not UTF-8.
    if (isAscii(text)) {
        return text;
    }
    const QByteArrayView codePage = headerValue(text, "$DWGCODEPAGE");
    // A file naming no code page is read as ANSI_1252.
    return fromCodePage(text, codePage.isEmpty() ? QByteArrayView("ANSI_1252") : codePage,
                        passedOver);
}

// Pairs each code line with the line after it. The values are views into text, so text must
// outlive the result, and *starts receives how many pairs have code 0.
std::variant<std::vector<Pair>, Damage> splitPairs(const QByteArray& text, qsizetype* starts)
{
    qsizetype zeros = 0;
    std::vector<Pair> pairs;
    pairs.reserve(text.size() / 16);
    const char* const begin = text.constData();
    const char* const end = begin + text.size();
    const char* at = begin;
    int line = 0;
    // Cuts the next line, drops one trailing CR and counts the line; it is false only at the end
    // of the text.
    const auto nextLine = [&](QByteArrayView& out) {
        if (at >= end) {
            return false;
        }
        const char* stop = static_cast<const char*>(std::memchr(at, '\n', end - at));
        if (stop == nullptr) {
            stop = end;
        }
        const char* last = stop;
        if (last > at && last[-1] == '\r') {
            --last;
        }
        out = QByteArrayView(at, last - at);
        at = stop + 1;
        ++line;
        return true;
    };
    QByteArrayView code;
    QByteArrayView value;
    while (nextLine(code)) {
        const QByteArrayView trimmed = withoutBlanks(code);
        // A blank final line, such as trailing spaces after the last newline, ends reading instead
        // of counting as a bad code.
        if (trimmed.isEmpty() && at >= end) {
            break;
        }
        int number = 0;
        const auto [stop, error] =
            std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
        // The whole trimmed line must be an integer: "", "8a" and "1.5" fail, and from_chars takes
        // a leading '-' but not '+'.
        if (error != std::errc() || stop != trimmed.data() + trimmed.size()) {
            return Damage{QStringLiteral("a group code is not a number"), line};
        }
        const int codeLine = line;
        if (!nextLine(value)) {
            return Damage{QStringLiteral("the file ends after a group code"), codeLine};
        }
        pairs.push_back({value, number, codeLine});
        zeros += number == 0 ? 1 : 0;
        // The file ends here, whatever follows: an old end-of-file byte, blank lines.
        if (number == 0 && withoutBlanks(value) == "EOF") {
            break;
        }
    }
    if (starts != nullptr) {
        *starts = zeros;
    }
    return pairs;
}

QString textOf(QByteArrayView value)
{
    QString out = QString::fromUtf8(value);
    // Most values hold no escape and are returned after a single decode.
    if (!out.contains(QStringLiteral("\\U+"))) {
        return out;
    }
    // One pass, however many escapes a value holds.
    static const QRegularExpression escape(QStringLiteral(R"(\\U\+([0-9A-Fa-f]{4}))"));
    QString decoded;
    qsizetype copied = 0;
    for (auto it = escape.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        decoded += QStringView(out).mid(copied, m.capturedStart() - copied);
        // Four hex digits always parse, so the value lies within 0 to FFFF.
        const char32_t ucs4 = m.captured(1).toUInt(nullptr, 16);
        decoded += QString::fromUcs4(&ucs4, 1);
        copied = m.capturedEnd();
    }
    decoded += QStringView(out).mid(copied);
    return decoded;
}

std::optional<double> numberOf(QByteArrayView value)
{
    const QByteArrayView trimmed = withoutBlanks(value);
    double result = 0;
    const auto [end, error] =
        std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), result);
    // The whole trimmed value must be a number: "-2e3" passes, while "", "1.5x", "inf" and "nan"
    // give nullopt, the last two through isfinite.
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || !std::isfinite(result)) {
        return std::nullopt;
    }
    return result;
}

int integerOf(QByteArrayView value, int fallback)
{
    const std::optional<double> n = numberOf(value);
    // Text that is not a number gives fallback, and a number is cut as wholeOf cuts it.
    return n ? wholeOf(*n, fallback) : fallback;
}

int wholeOf(double value, int fallback)
{
    // Truncates toward zero, so 2.9 gives 2 and -2.9 gives -2. A magnitude of 2147483647 or more
    // gives fallback, so the cast never overflows.
    return std::abs(value) < 2147483647.0 ? static_cast<int>(value) : fallback;
}

}  // namespace orvanta::dxf
