// SPDX-License-Identifier: Apache-2.0
#include "dxf_reader.h"

#include <QRegularExpression>
#include <QUtf8StringView>

#include <charconv>
#include <cmath>
#include <vector>

namespace orvanta::dxf {
namespace {

// A value is a view into the bytes handed to read, not a copy, so a Pair is good only while that
// QByteArray lives and is unchanged.
struct Pair {
    int code;
    QByteArrayView value;
    int line;  // of the group code, 1-based
};

// Why the file cannot be read, with the line read reports it near.
struct Damage {
    QString what;
    int line;
};

// Splits the file into group-code pairs: a code line, then a value line. Line ends may be CR LF.
std::variant<std::vector<Pair>, Damage> pairsOf(const QByteArray& bytes)
{
    // The cursor, at, is the offset of the next unread byte, and line counts the lines already
    // returned.
    std::vector<Pair> pairs;
    qsizetype at = 0;
    int line = 0;
    const auto nextLine = [&]() -> std::optional<QByteArrayView> {
        if (at >= bytes.size()) {
            return std::nullopt;
        }
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0) {
            end = bytes.size();
        }
        QByteArrayView text(bytes.constData() + at, end - at);
        if (text.endsWith('\r')) {
            text.chop(1);
        }
        at = end + 1;
        ++line;
        return text;
    };
    while (true) {
        const std::optional<QByteArrayView> code = nextLine();
        if (!code) {
            break;
        }
        const QByteArrayView trimmed = code->trimmed();
        // A blank or all-space last line, as in "EOF\n  ", ends the pairs. A blank code line
        // anywhere else fails the number check below.
        if (trimmed.isEmpty() && at >= bytes.size()) {
            break;
        }
        int number = 0;
        // The whole trimmed code must be read as an int. "1O", "10 a", an empty line or a code
        // past int's range makes the file damaged.
        const auto [end, error] =
            std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
        if (error != std::errc() || end != trimmed.data() + trimmed.size()) {
            return Damage{QStringLiteral("a group code is not a number"), line};
        }
        // Kept before nextLine advances line, so the pair and any damage name the code's line, not
        // the value's.
        const int codeLine = line;
        const std::optional<QByteArrayView> value = nextLine();
        if (!value) {
            return Damage{QStringLiteral("the file ends after a group code"), codeLine};
        }
        // The value is kept untrimmed, and each reader trims where it needs to.
        pairs.push_back({number, *value, codeLine});
    }
    return pairs;
}

// A value that is valid UTF-8 is read as UTF-8, and any other as Latin-1, byte for byte.
QString text(QByteArrayView value)
{
    // Files from AC1021 on are UTF-8; older ones use a code page, read here as Latin-1 where the
    // bytes are not UTF-8. \U+XXXX escapes name any character.
    QString out = QUtf8StringView(value).isValidUtf8() ? QString::fromUtf8(value)
                                                       : QString::fromLatin1(value);
    // Most values hold no escape and are returned without the regular expression.
    if (!out.contains(QStringLiteral("\\U+"))) {
        return out;
    }
    // One pass, however many escapes a value holds.
    static const QRegularExpression escape(QStringLiteral(R"(\\U\+([0-9A-Fa-f]{4}))"));
    // copied is the offset in out just past the last match. What lies between matches is copied as
    // it stands.
    QString decoded;
    qsizetype copied = 0;
    for (auto it = escape.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        decoded += QStringView(out).mid(copied, m.capturedStart() - copied);
        // Exactly four hex digits give a char16_t, so "A\U+00B0B" becomes "A", U+00B0, "B". A
        // "\U+" with fewer digits does not match and stays in the text.
        decoded += QChar(static_cast<char16_t>(m.captured(1).toUInt(nullptr, 16)));
        copied = m.capturedEnd();
    }
    decoded += QStringView(out).mid(copied);
    return decoded;
}

// The whole trimmed value must parse. "1.5 " gives 1.5, but "1,5" stops early and gives nullopt,
// as do values past double's range and nan or inf, which isfinite refuses.
std::optional<double> number(QByteArrayView value)
{
    const QByteArrayView trimmed = value.trimmed();
    double result = 0;
    const auto [end, error] =
        std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), result);
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || !std::isfinite(result)) {
        return std::nullopt;
    }
    return result;
}

// Goes through number, so "7.9" gives 7 and "-1.5" gives -1, truncated toward zero. An unreadable
// value, or one of magnitude 2147483647 or more, gives fallback.
int integer(QByteArrayView value, int fallback = 0)
{
    const std::optional<double> n = number(value);
    return n && std::abs(*n) < 2147483647.0 ? static_cast<int>(*n) : fallback;
}

// MTEXT's inline codes removed: paragraphs become line breaks, formatting is dropped.
QString plainMText(QString words)
{
    // \P is replaced first, so that the removals below cannot take its backslash.
    words.replace(QStringLiteral("\\P"), QStringLiteral("\n"));
    // Removes codes ended by ';', such as a font or height change, then one-letter toggles such as
    // underline, overline and strike, then grouping braces.
    static const QRegularExpression codes(
        QStringLiteral(R"(\\[ACFHQTWfhpqtw][^;]*;|\\[LlOoKk]|[{}])"));
    words.remove(codes);
    // A stacked fraction keeps both parts with '/', whatever its separator: "\S1^2;" becomes
    // "1/2". \S is not in the codes above, so it is still here to match.
    static const QRegularExpression stacked(QStringLiteral(R"(\\S([^^/#;]*)[\^/#]([^;]*);)"));
    words.replace(stacked, QStringLiteral("\\1/\\2"));
    return words;
}

// One entity's pairs, from its type's pair up to the next entity.
struct EntityPairs {
    // type is the trimmed value of the entity's code 0 pair. begin and end cover only the pairs
    // after it, up to the next code 0.
    QByteArrayView type;
    const Pair* begin;
    const Pair* end;
};

// Holds the model that read fills with layers, blocks and entities.
class Reader {
public:
    Model model;

    // Reads one entity into entities; paper-space entities and kinds not read yet are skipped.
    std::optional<Damage> readEntity(const EntityPairs& pairs, QList<Entity>& entities)
    {
        // Defaults apply where a pair is absent. Text height 2.5 and an arc's end at 360 are used
        // when codes 40 and 51 are missing.
        Entity entity;
        std::optional<QPointF> first;
        std::optional<QPointF> second;
        double radius = 0;
        double height = 2.5;
        double rotation = 0;
        double start = 0;
        double end = 360;
        int flags = 0;
        bool paperSpace = false;
        QString words;
        Insert insert;  // what an INSERT or a DIMENSION names of its block
        Polyline polyline;
        Polyline leader;
        // A code is stored for every field that uses it, whatever the entity type. Code 40 sets
        // both radius and height, and code 50 sets rotation, the arc's start and the insert's
        // rotation. Only the fields that the type's geometry takes are kept.
        for (const Pair* p = pairs.begin; p != pairs.end; ++p) {
            const std::optional<double> n = number(p->value);
            switch (p->code) {
                case 8:
                    entity.layer = text(p->value);
                    break;
                case 62:
                    entity.colour = integer(p->value, 256);
                    break;
                case 370:
                    // Code 370 is read in hundredths of a millimetre: 35 gives 0.35. An unreadable
                    // value gives -0.01.
                    entity.lineweightMm = integer(p->value, -1) / 100.0;
                    break;
                case 67:
                    paperSpace = integer(p->value) == 1;
                    break;
                case 10:
                    // Points 10 and 20 must be finite numbers, or the whole file fails. Codes 11
                    // and 21 fall back to 0 instead.
                    if (!n) {
                        return Damage{QStringLiteral("a coordinate is not a finite number"),
                                      p->line};
                    }
                    // Each code 10 of an LWPOLYLINE or LEADER starts a vertex with y 0, and its
                    // code 20 fills y in. For 10 0, 20 0, 10 5, 20 3 the vertices are (0,0) and
                    // (5,3). first keeps the last point seen.
                    first = QPointF(*n, first ? first->y() : 0);
                    if (pairs.type == "LWPOLYLINE") {
                        polyline.vertices.append({QPointF(*n, 0), 0});
                    } else if (pairs.type == "LEADER") {
                        leader.vertices.append({QPointF(*n, 0), 0});
                    }
                    break;
                case 20:
                    if (!n) {
                        return Damage{QStringLiteral("a coordinate is not a finite number"),
                                      p->line};
                    }
                    first = QPointF(first ? first->x() : 0, *n);
                    if (pairs.type == "LWPOLYLINE" && !polyline.vertices.isEmpty()) {
                        polyline.vertices.last().at.setY(*n);
                    } else if (pairs.type == "LEADER" && !leader.vertices.isEmpty()) {
                        leader.vertices.last().at.setY(*n);
                    }
                    break;
                case 11:
                    second = QPointF(n.value_or(0), second ? second->y() : 0);
                    break;
                case 21:
                    second = QPointF(second ? second->x() : 0, n.value_or(0));
                    break;
                case 40:
                    radius = height = n.value_or(0);
                    break;
                case 42:
                    // A bulge belongs to the vertex read last. For an INSERT, the same code is the
                    // Y scale, with 1 when unreadable.
                    if (pairs.type == "LWPOLYLINE" && !polyline.vertices.isEmpty()) {
                        polyline.vertices.last().bulge = n.value_or(0);
                    }
                    insert.scaleY = n.value_or(1);
                    break;
                case 50:
                    rotation = start = insert.rotationDegrees = n.value_or(0);
                    break;
                case 51:
                    end = n.value_or(360);
                    break;
                case 70:
                    // Bit 1 of code 70 closes an LWPOLYLINE. For an INSERT, code 70 is the column
                    // count, at least 1.
                    flags = integer(p->value);
                    insert.columns = std::max(1, integer(p->value, 1));
                    break;
                case 1:
                    words = text(p->value) + words;  // the last piece of MTEXT
                    break;
                case 2:
                    // The name is trimmed before it is decoded.
                    insert.block = text(p->value.trimmed());
                    break;
                case 41:
                    insert.scaleX = n.value_or(1);
                    break;
                case 44:
                    insert.columnSpacing = n.value_or(0);
                    break;
                case 45:
                    insert.rowSpacing = n.value_or(0);
                    break;
                case 71:
                    insert.rows = std::max(1, integer(p->value, 1));
                    break;
                case 3:
                    words += text(p->value);  // MTEXT's earlier pieces come first
                    break;
                default:
                    break;
            }
        }
        // Paper-space entities are dropped without being counted in skippedEntities.
        if (paperSpace) {
            return std::nullopt;  // layouts are read in a later step of this reader
        }
        // With no code 10 or 20, the entity stands at the origin.
        const QPointF at = first.value_or(QPointF());
        if (pairs.type == "LINE") {
            // A LINE with no end point collapses to a point at its start.
            entity.geometry = Line{at, second.value_or(at)};
        } else if (pairs.type == "CIRCLE") {
            // A negative radius draws as its magnitude.
            entity.geometry = Circle{at, std::abs(radius)};
        } else if (pairs.type == "ARC") {
            entity.geometry = Arc{at, std::abs(radius), start, end};
        } else if (pairs.type == "LWPOLYLINE") {
            polyline.closed = (flags & 1) != 0;
            entity.geometry = polyline;
        } else if (pairs.type == "TEXT") {
            entity.geometry = Text{at, height, rotation, words};
        } else if (pairs.type == "MTEXT") {
            entity.geometry = Text{at, height, rotation, plainMText(words)};
        } else if (pairs.type == "ATTRIB") {
            // An insert's attribute value stands where the drawing placed it, as text.
            entity.geometry = Text{at, height, rotation, words};
        } else if (pairs.type == "DIMENSION") {
            // A dimension prints as its geometry block, drawn where it stands.
            entity.geometry = Insert{insert.block, QPointF()};
        } else if (pairs.type == "LEADER") {
            entity.geometry = leader;
        } else if (pairs.type == "INSERT") {
            insert.at = at;
            entity.geometry = insert;
        } else {
            // Counts types this reader does not turn into geometry. The entity is not added.
            ++model.skippedEntities;
            return std::nullopt;
        }
        entities.append(entity);
        return std::nullopt;
    }
};

}  // namespace

// Only the bytes given are looked at. A code line that has no '\n' inside them means false.
bool looksLikeDxf(QByteArrayView head)
{
    // Comments (999) may come first; then group code 0 and SECTION.
    qsizetype at = 0;
    while (at < head.size()) {
        qsizetype end = head.indexOf('\n', at);
        if (end < 0) {
            return false;
        }
        const QByteArrayView code = head.sliced(at, end - at).trimmed();
        const qsizetype valueEnd = head.indexOf('\n', end + 1);
        const QByteArrayView value =
            head.sliced(end + 1, (valueEnd < 0 ? head.size() : valueEnd) - end - 1).trimmed();
        // A 999 comment and its value are skipped. When the comment's value runs to the end of
        // head, the loop ends and gives false.
        if (code == "999") {
            at = valueEnd < 0 ? head.size() : valueEnd + 1;
            continue;
        }
        return code == "0" && value == "SECTION";
    }
    return false;
}

Reading read(const QByteArray& bytes)
{
    auto split = pairsOf(bytes);
    if (const auto* damage = std::get_if<Damage>(&split)) {
        return {std::nullopt, QStringLiteral("the DXF file is damaged near line %1: %2")
                                  .arg(damage->line)
                                  .arg(damage->what)};
    }
    const std::vector<Pair>& pairs = std::get<std::vector<Pair>>(split);
    Reader reader;
    Model& model = reader.model;
    // Layer "0" is entered before the TABLES section is read.
    model.layers.insert(QStringLiteral("0"), Layer{QStringLiteral("0")});
    // Views into the file's bytes. section is empty outside any SECTION.
    QByteArrayView section;
    QString headerVariable;
    std::optional<QPointF> limMin;
    std::optional<QPointF> limMax;
    bool ended = false;
    qsizetype entities = 0;
    QString currentBlock;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Pair& pair = pairs[i];
        // The section's name is taken from the pair after SECTION, whatever its code, and that
        // pair is consumed.
        if (pair.code == 0 && pair.value.trimmed() == "SECTION" && i + 1 < pairs.size()) {
            section = pairs[i + 1].value.trimmed();
            ++i;
            continue;
        }
        if (pair.code == 0 && pair.value.trimmed() == "ENDSEC") {
            section = {};
            continue;
        }
        // Everything after EOF is ignored.
        if (pair.code == 0 && pair.value.trimmed() == "EOF") {
            ended = true;
            break;
        }
        if (section == "HEADER") {
            // Code 9 names a header variable. The pairs after it belong to that variable until the
            // next code 9.
            if (pair.code == 9) {
                headerVariable = text(pair.value.trimmed());
            } else if (headerVariable == u"$ACADVER" && pair.code == 1) {
                model.version = text(pair.value.trimmed());
            } else if (headerVariable == u"$INSUNITS" && pair.code == 70) {
                model.insertionUnits = integer(pair.value);
            } else if ((headerVariable == u"$LIMMIN" || headerVariable == u"$LIMMAX") &&
                       (pair.code == 10 || pair.code == 20)) {
                std::optional<QPointF>& corner = headerVariable == u"$LIMMIN" ? limMin : limMax;
                const double n = number(pair.value).value_or(0);
                // Corners are built from 10 and 20 like entity points. An unreadable value counts
                // as 0.
                corner = pair.code == 10 ? QPointF(n, corner ? corner->y() : 0)
                                         : QPointF(corner ? corner->x() : 0, n);
            }
            continue;
        }
        // Outside HEADER, only code 0 starts something, so stray pairs between entities are passed
        // over.
        if (pair.code != 0) {
            continue;
        }
        // Entities and table entries: their pairs run to the next group code 0.
        std::size_t end = i + 1;
        while (end < pairs.size() && pairs[end].code != 0) {
            ++end;
        }
        const EntityPairs entity{pair.value.trimmed(), pairs.data() + i + 1, pairs.data() + end};
        if (section == "TABLES" && entity.type == "LAYER") {
            Layer layer;
            for (const Pair* p = entity.begin; p != entity.end; ++p) {
                if (p->code == 2) {
                    layer.name = text(p->value.trimmed());
                } else if (p->code == 62) {
                    const int colour = integer(p->value, 7);
                    // A negative colour marks the layer off. The colour is kept as its magnitude,
                    // and 7 is used when it is unreadable.
                    layer.off = colour < 0;
                    layer.colour = std::abs(colour);
                } else if (p->code == 70) {
                    layer.frozen = (integer(p->value) & 1) != 0;
                } else if (p->code == 290) {
                    // Code 290 set to 0 marks the layer as not plotting. An unreadable value
                    // leaves it plotting.
                    layer.plots = integer(p->value, 1) != 0;
                }
            }
            model.layers.insert(layer.name, layer);
        } else if (section == "BLOCKS" && entity.type == "BLOCK") {
            Block block;
            for (const Pair* p = entity.begin; p != entity.end; ++p) {
                if (p->code == 2) {
                    block.name = text(p->value.trimmed());
                } else if (p->code == 10 || p->code == 20) {
                    const double n = number(p->value).value_or(0);
                    block.base =
                        p->code == 10 ? QPointF(n, block.base.y()) : QPointF(block.base.x(), n);
                }
            }
            // Entities up to ENDBLK go into this block. A BLOCK without a name leaves currentBlock
            // empty, so its entities are not read.
            currentBlock = block.name;
            model.blocks.insert(block.name, block);
        } else if (section == "BLOCKS" && entity.type == "ENDBLK") {
            currentBlock.clear();
        } else if ((section == "ENTITIES" || (section == "BLOCKS" && !currentBlock.isEmpty()))) {
            // Counted before reading, so paper-space entities and skipped types count toward the
            // limit too.
            if (++entities > kMaxEntities) {
                return {std::nullopt, QStringLiteral("the DXF file has more than %1 entities, more "
                                                     "than a drawing may hold")
                                          .arg(kMaxEntities)};
            }
            QList<Entity>& target =
                section == "ENTITIES" ? model.modelSpace : model.blocks[currentBlock].entities;
            if (const std::optional<Damage> damage = reader.readEntity(entity, target)) {
                return {std::nullopt, QStringLiteral("the DXF file is damaged near line %1: %2")
                                          .arg(damage->line)
                                          .arg(damage->what)};
            }
        }
        // Jumps past the entity's pairs. With a code 0 at i = 4 and non-zero codes at 5 to 7, end
        // is 8, i becomes 7, and the loop's ++i reaches 8.
        i = end - 1;
    }
    if (!ended) {
        const int last = pairs.empty() ? 1 : pairs.back().line;
        return {std::nullopt, QStringLiteral("the DXF file is damaged near line %1: it ends "
                                             "before its EOF")
                                  .arg(last)};
    }
    // Limits are kept only when both corners were read and the maximum exceeds the minimum on both
    // axes.
    if (limMin && limMax && limMax->x() > limMin->x() && limMax->y() > limMin->y()) {
        model.limits = QRectF(*limMin, *limMax);
    }
    return {std::move(model), {}};
}

}  // namespace orvanta::dxf
