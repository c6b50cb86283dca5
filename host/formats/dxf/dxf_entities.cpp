// SPDX-License-Identifier: Apache-2.0
#include "dxf_entities.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <optional>

#include "formats/dxf/dxf_curves.h"

namespace orvanta::dxf {
namespace {

// Coordinates beyond this lie outside any sheet: a kilometre-wide sheet is 1e6 mm.
constexpr double kFarthest = 1e12;

// The character %%nnn stands for: old drawings write the degree, plus-or-minus and diameter
// signs as 127, 128 and 129, as their fonts draw them; 130 to 159 as Windows code page 1252
// has them; every other number is the character of that number.
QChar numberedCharacter(uint number)
{
    static constexpr char16_t kFrom130[] = {
        0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
        0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    switch (number) {
        case 127:
            return QChar(0x00B0);
        case 128:
            return QChar(0x00B1);
        case 129:
            return QChar(0x2300);
        default:
            break;
    }
    if (number >= 130 && number <= 159) {
        return QChar(kFrom130[number - 130]);
    }
    return QChar(static_cast<char16_t>(number));
}

// TEXT's control codes: %%d a degree sign, %%p plus or minus, %%c a diameter sign, %%nnn a
// character by number, %%u, %%o and %%k underline, overline and strike through on and off
// (kept as kUnderlineToggle and its kin), and the caret codes ^I a tab, ^J a line break and
// "^ " a caret.
QString withControlCodes(QString words)
{
    if (!words.contains(QStringLiteral("%%")) && !words.contains(u'^')) {
        return words;
    }
    QString out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] == u'^' && i + 1 < words.size()) {
            const QChar next = words[i + 1];
            if (next == u' ') {
                out += u'^';
            } else if (next.unicode() >= 0x40 && next.unicode() <= 0x5F) {
                out += QChar(static_cast<char16_t>(next.unicode() - 0x40));
            } else {
                out += words[i];
                continue;
            }
            ++i;
            continue;
        }
        if (words[i] != u'%' || i + 2 >= words.size() || words[i + 1] != u'%') {
            out += words[i];
            continue;
        }
        const QChar code = words[i + 2].toLower();
        i += 2;
        if (code == u'd') {
            out += QChar(0x00B0);
        } else if (code == u'p') {
            out += QChar(0x00B1);
        } else if (code == u'c') {
            out += QChar(0x2300);
        } else if (code == u'%') {
            out += u'%';
        } else if (code == u'u') {
            out += kUnderlineToggle;
        } else if (code == u'o') {
            out += kOverlineToggle;
        } else if (code == u'k') {
            out += kStrikeToggle;
        } else if (code.isDigit()) {
            qsizetype end = i;
            while (end < words.size() && end < i + 3 && words[end].isDigit()) {
                ++end;
            }
            out += numberedCharacter(words.mid(i, end - i).toUInt());
            i = end - 1;
        }
    }
    return out;
}

// Reads the pairs every entity may carry, and keeps the rest for its kind.
class Fields {
public:
    explicit Fields(Names& names) : names_(names) {}

    // Common fields; whether the pair was one.
    bool common(const Pair& p, Entity& entity)
    {
        switch (p.code) {
            case 8:
                entity.layer = names_(p.value);
                return true;
            case 6:
                entity.linetype = names_(p.value.trimmed()).toUpper();
                if (entity.linetype == u"BYLAYER") {
                    entity.linetype.clear();
                }
                return true;
            case 5:
                handle = p.value.trimmed();
                return true;
            case 62:
                entity.colour = integerOf(p.value, kByLayer);
                return true;
            case 420:
                entity.trueColour = static_cast<quint32>(integerOf(p.value)) & 0xFFFFFF;
                return true;
            case 370: {
                const int weight = integerOf(p.value, -1);
                entity.lineweightMm = weight >= 0    ? weight / 100.0
                                      : weight == -2 ? kLineweightByBlock
                                                     : kLineweightByLayer;
            }
                return true;
            case 48:
                entity.linetypeScale = numberOf(p.value).value_or(1);
                return true;
            case 60:
                invisible = integerOf(p.value) == 1;
                return true;
            case 67:
                paperSpace = integerOf(p.value) == 1;
                return true;
            case 210:
            case 220:
            case 230:
                extrusion[(p.code - 210) / 10] = number(p, p.code == 230 ? 1 : 0);
                return true;
            default:
                return false;
        }
    }

    // A coordinate: a finite number within reach of a sheet, or the entity is unreadable.
    double coordinate(const Pair& p)
    {
        const std::optional<double> n = numberOf(p.value);
        if (!n || std::abs(*n) > kFarthest) {
            broken = true;
            return 0;
        }
        return *n;
    }

    static double number(const Pair& p, double fallback)
    {
        return numberOf(p.value).value_or(fallback);
    }

    QByteArrayView handle;
    bool invisible = false;
    bool paperSpace = false;
    double extrusion[3] = {0, 0, 1};  // the normal of the plane the entity is drawn in
    // Whether the entity is drawn in the drawing's own plane, facing up, as nearly all are.
    bool facesUp() const { return extrusion[0] == 0 && extrusion[1] == 0 && extrusion[2] > 0; }
    bool broken = false;

private:
    Names& names_;
};

// Sets x (codes 10 to 18) or y (20 to 28) of a point.
void setAxis(QPointF& point, int code, double value)
{
    if (code < 20) {
        point.setX(value);
    } else {
        point.setY(value);
    }
}

// The boundary loops and pattern lines of a hatch, in the order the file gives them: each loop
// as a polyline path (vertices with bulges) or edges (lines, arcs, elliptic arcs, splines).
class HatchReader {
public:
    explicit HatchReader(const Pair* begin, const Pair* end) : at_(begin), end_(end) {}

    std::optional<Hatch> read(Fields& fields, Entity& entity)
    {
        Hatch hatch;
        while (at_ != end_) {
            const Pair& p = *at_++;
            if (fields.common(p, entity)) {
                continue;
            }
            if (p.code == 70) {
                hatch.solid = integerOf(p.value) == 1;
            } else if (p.code == 91) {
                const int loops = integerOf(p.value);
                for (int i = 0; i < loops && at_ != end_; ++i) {
                    std::optional<Polyline> loop = readLoop();
                    if (!loop) {
                        return std::nullopt;
                    }
                    hatch.loops.append(std::move(*loop));
                }
            } else if (p.code == 78) {
                const int lines = integerOf(p.value);
                for (int i = 0; i < lines && at_ != end_; ++i) {
                    hatch.lines.append(readPatternLine());
                }
            }
        }
        return hatch;
    }

private:
    // The next pair's value as a number if its code is the one expected; else nothing is taken.
    std::optional<double> take(int code)
    {
        if (at_ == end_ || at_->code != code) {
            return std::nullopt;
        }
        return numberOf((at_++)->value);
    }

    double takeOr(int code, double fallback) { return take(code).value_or(fallback); }

    std::optional<QPointF> takePoint(int xCode)
    {
        const std::optional<double> x = take(xCode);
        const std::optional<double> y = take(xCode + 10);
        if (!x || !y || std::abs(*x) > kFarthest || std::abs(*y) > kFarthest) {
            return std::nullopt;
        }
        return QPointF(*x, *y);
    }

    // Skips to the next pair with this code, within the hatch.
    bool seek(int code)
    {
        while (at_ != end_ && at_->code != code) {
            ++at_;
        }
        return at_ != end_;
    }

    std::optional<Polyline> readLoop()
    {
        if (!seek(92)) {
            return std::nullopt;
        }
        const int flags = integerOf((at_++)->value);
        Polyline loop;
        loop.closed = true;
        if ((flags & 2) != 0) {
            const bool bulges = takeOr(72, 0) != 0;
            takeOr(73, 1);
            const int count = wholeOf(takeOr(93, 0));
            for (int i = 0; i < count; ++i) {
                const std::optional<QPointF> at = takePoint(10);
                if (!at) {
                    return std::nullopt;
                }
                loop.vertices.append({*at, bulges ? takeOr(42, 0) : 0});
            }
        } else {
            const int edges = wholeOf(takeOr(93, 0));
            for (int i = 0; i < edges; ++i) {
                if (!readEdge(loop)) {
                    return std::nullopt;
                }
            }
        }
        // Source objects the boundary came from: handles only.
        const int sources = wholeOf(takeOr(97, 0));
        for (int i = 0; i < sources && at_ != end_ && at_->code == 330; ++i) {
            ++at_;
        }
        return loop;
    }

    void addPoints(Polyline& loop, const QList<QPointF>& points)
    {
        for (const QPointF& point : points) {
            if (loop.vertices.isEmpty() || loop.vertices.last().at != point) {
                loop.vertices.append({point, 0});
            }
        }
    }

    bool readEdge(Polyline& loop)
    {
        const std::optional<double> type = take(72);
        if (!type) {
            return false;
        }
        if (*type == 1) {
            const auto from = takePoint(10), to = takePoint(11);
            if (!from || !to) {
                return false;
            }
            addPoints(loop, {*from, *to});
        } else if (*type == 2 || *type == 3) {
            const auto centre = takePoint(10);
            const auto axis = *type == 3 ? takePoint(11) : std::optional<QPointF>(QPointF());
            const double size = takeOr(40, 0);
            double start = takeOr(50, 0), end = takeOr(51, 360);
            const bool anticlockwise = takeOr(73, 1) != 0;
            if (!centre || !axis) {
                return false;
            }
            // Clockwise edges keep their angles as the complements of the turned arc's.
            if (!anticlockwise) {
                std::swap(start, end);
                start = -start;
                end = -end;
            }
            const QPointF major = *type == 3 ? *axis : QPointF(size, 0);
            const double ratio = *type == 3 ? size : 1;
            QList<QPointF> points = ellipsePoints(*centre, major, minorAxisOf(major, ratio),
                                                  start * M_PI / 180, end * M_PI / 180);
            if (!anticlockwise) {
                std::reverse(points.begin(), points.end());
            }
            addPoints(loop, points);
        } else if (*type == 4) {
            Spline spline;
            spline.degree = wholeOf(takeOr(94, 3));
            takeOr(73, 0);
            takeOr(74, 0);
            const int knots = wholeOf(takeOr(95, 0));
            const int controls = wholeOf(takeOr(96, 0));
            for (int i = 0; i < knots && at_ != end_ && at_->code == 40; ++i) {
                spline.knots.append(takeOr(40, 0));
            }
            for (int i = 0; i < controls; ++i) {
                const auto point = takePoint(10);
                if (!point) {
                    return false;
                }
                spline.controlPoints.append(*point);
                if (const auto weight = take(42)) {
                    spline.weights.append(*weight);
                }
            }
            const int fits = wholeOf(takeOr(97, 0));
            for (int i = 0; i < fits; ++i) {
                if (const auto point = takePoint(11)) {
                    spline.fitPoints.append(*point);
                }
            }
            takePoint(12);
            takePoint(13);
            addPoints(loop, splinePoints(spline));
        } else {
            return false;
        }
        return true;
    }

    HatchLine readPatternLine()
    {
        HatchLine line;
        line.angleDegrees = takeOr(53, 0);
        // One pair after the other: a constructor's arguments come in no set order.
        line.base.setX(takeOr(43, 0));
        line.base.setY(takeOr(44, 0));
        line.offset.setX(takeOr(45, 0));
        line.offset.setY(takeOr(46, 0));
        const int dashes = wholeOf(takeOr(79, 0));
        for (int i = 0; i < dashes && at_ != end_ && at_->code == 49; ++i) {
            line.pattern.append(takeOr(49, 0));
        }
        return line;
    }

    const Pair* at_;
    const Pair* end_;
};

// What a VERTEX says, as a 2D polyline's vertex or a mesh's: where it is, its flags, the widths
// and bulge of the segment it starts, and a polyface face's vertex numbers.
struct VertexFields {
    QPointF at;
    int flags = 0;
    std::optional<double> startWidth;
    std::optional<double> endWidth;
    double bulge = 0;
    int corners[4] = {};  // a face's vertex numbers, from 1; negative before a hidden edge
};

// Nothing when a coordinate is not a finite number within reach.
std::optional<VertexFields> readVertex(const EntityPairs& pairs)
{
    VertexFields vertex;
    for (const Pair* p = pairs.begin; p != pairs.end; ++p) {
        const std::optional<double> n = numberOf(p->value);
        if ((p->code == 10 || p->code == 20) && (!n || std::abs(*n) > kFarthest)) {
            return std::nullopt;
        }
        switch (p->code) {
            case 10:
                vertex.at.setX(*n);
                break;
            case 20:
                vertex.at.setY(*n);
                break;
            case 40:
                vertex.startWidth = n.value_or(0);
                break;
            case 41:
                vertex.endWidth = n.value_or(0);
                break;
            case 42:
                vertex.bulge = n.value_or(0);
                break;
            case 70:
                vertex.flags = integerOf(p->value);
                break;
            case 71:
            case 72:
            case 73:
            case 74:
                vertex.corners[p->code - 71] = integerOf(p->value);
                break;
            default:
                break;
        }
    }
    return vertex;
}

}  // namespace

const QString& Names::operator()(QByteArrayView value)
{
    const auto found = names_.constFind(QByteArray::fromRawData(value.data(), value.size()));
    if (found != names_.cend()) {
        return *found;
    }
    return *names_.insert(value.toByteArray(), textOf(value));
}

namespace {

// Vertices a wipeout's boundary may have.
constexpr qsizetype kMaxClipPoints = 10000;
// What a multiline may hold.
constexpr qsizetype kMaxMultilineVertices = 100000;

// A wipeout's boundary in the drawing: its vertices are the image's pixels counted from its top
// left corner, two of them a rectangle; the image stands at the insertion point, a pixel along
// u across and along v up.
std::optional<Quad> wipeoutOf(const QPointF& insert, const QPointF& u, const QPointF& v,
                              const QPointF& imageSize, QList<QPointF> pixels)
{
    if (pixels.size() == 2) {
        pixels = {pixels[0], QPointF(pixels[1].x(), pixels[0].y()), pixels[1],
                  QPointF(pixels[0].x(), pixels[1].y())};
    }
    if (pixels.size() < 3) {
        return std::nullopt;
    }
    const QPointF origin = insert + u * 0.5 - v * 0.5;
    Quad mask;
    mask.mask = true;
    for (const QPointF& p : pixels) {
        mask.corners.append(origin + u * p.x() + v * (imageSize.y() - p.y()));
    }
    return mask;
}

// Kinds whose coordinates are in the plane their extrusion names rather than the drawing's.
bool drawnInItsPlane(QByteArrayView type)
{
    return type == "CIRCLE" || type == "ARC" || type == "LWPOLYLINE" || type == "POLYLINE" ||
           type == "TEXT" || type == "ATTRIB" || type == "ATTDEF" || type == "INSERT" ||
           type == "SOLID" || type == "TRACE" || type == "HATCH";
}

// Places an entity drawn in a plane of its own, by the arbitrary axis algorithm, and seen from
// above: a plane facing up needs nothing, one facing down mirrors x, and any other is an affine
// map that flattens its circles into ellipses and, edge-on, into lines. elevation is the plane's
// distance from the origin.
std::optional<Space3> placeInItsPlane(Entity& entity, const double (&extrusion)[3],
                                      double elevation)
{
    const double length = std::sqrt(extrusion[0] * extrusion[0] + extrusion[1] * extrusion[1] +
                                    extrusion[2] * extrusion[2]);
    if (!(length > 1e-12) || !std::isfinite(length)) {
        return std::nullopt;
    }
    const double n[3] = {extrusion[0] / length, extrusion[1] / length, extrusion[2] / length};
    constexpr double kUpright = 1e-9;
    if (std::abs(n[0]) < kUpright && std::abs(n[1]) < kUpright) {
        entity.mirrored = n[2] < 0;
        return std::nullopt;
    }
    // The plane's x axis: the world's y (or z, for a plane near upright) crossed with its normal.
    const bool nearZ = std::abs(n[0]) < 1.0 / 64 && std::abs(n[1]) < 1.0 / 64;
    double ax[3] = {};
    if (nearZ) {
        ax[0] = n[2];  // (0, 1, 0) x n
        ax[1] = 0;
        ax[2] = -n[0];
    } else {
        ax[0] = -n[1];  // (0, 0, 1) x n
        ax[1] = n[0];
        ax[2] = 0;
    }
    const double axLength = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
    for (double& component : ax) {
        component /= axLength;
    }
    // Its y axis: the normal crossed with its x axis.
    const double ay[3] = {n[1] * ax[2] - n[2] * ax[1], n[2] * ax[0] - n[0] * ax[2],
                          n[0] * ax[1] - n[1] * ax[0]};
    const double z[3] = {n[0], n[1], n[2]};
    const double origin[3] = {elevation * n[0], elevation * n[1], elevation * n[2]};
    return Space3::frame(ax, ay, z, origin);
}

// The plane MTEXT stands in, seen from above: its x axis its direction where it gives one, else
// the plane's arbitrary x axis turned by its rotation, its y axis the normal crossed with x;
// from where it stands. None where the plane faces straight up or down, or cannot be made out.
std::optional<Space3> textPlane(const double (&extrusion)[3],
                                const std::optional<std::array<double, 3>>& direction,
                                double rotationDegrees, const QPointF& at, double elevation)
{
    const auto normalised = [](std::array<double, 3> v) -> std::optional<std::array<double, 3>> {
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (!(length > 1e-12) || !std::isfinite(length)) {
            return std::nullopt;
        }
        return std::array<double, 3>{v[0] / length, v[1] / length, v[2] / length};
    };
    const auto cross = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                     a[0] * b[1] - a[1] * b[0]};
    };
    const auto n = normalised({extrusion[0], extrusion[1], extrusion[2]});
    if (!n || (std::abs((*n)[0]) < 1e-9 && std::abs((*n)[1]) < 1e-9)) {
        return std::nullopt;
    }
    std::optional<std::array<double, 3>> x = direction ? normalised(*direction) : std::nullopt;
    if (!x) {
        const bool nearZ = std::abs((*n)[0]) < 1.0 / 64 && std::abs((*n)[1]) < 1.0 / 64;
        const auto axis = normalised(
            cross(nearZ ? std::array<double, 3>{0, 1, 0} : std::array<double, 3>{0, 0, 1}, *n));
        if (!axis) {
            return std::nullopt;
        }
        const double turn = rotationDegrees * M_PI / 180;
        const std::array<double, 3> across = cross(*n, *axis);
        x = std::array<double, 3>{(*axis)[0] * std::cos(turn) + across[0] * std::sin(turn),
                                  (*axis)[1] * std::cos(turn) + across[1] * std::sin(turn),
                                  (*axis)[2] * std::cos(turn) + across[2] * std::sin(turn)};
    }
    const std::array<double, 3> y = cross(*n, *x);
    const double xAxis[3] = {(*x)[0], (*x)[1], (*x)[2]};
    const double yAxis[3] = {y[0], y[1], y[2]};
    const double zAxis[3] = {(*n)[0], (*n)[1], (*n)[2]};
    const double origin[3] = {at.x(), at.y(), elevation};
    return Space3::frame(xAxis, yAxis, zAxis, origin);
}

// MTEXT's columns, from its embedded object (groups 71 type, 44 width, 45 gutter, 46 height)
// or, in older files, its ACAD_MTEXT_COLUMN_INFO extended data; height is its own group 46.
void readColumns(const EntityPairs& pairs, MText& text, double ownHeight)
{
    int type = 0;
    double width = 0, gutter = 0, height = 0;
    if (pairs.embeddedEnd != nullptr) {
        for (const Pair* p = pairs.end; p != pairs.embeddedEnd && p->code != 1001; ++p) {
            const double n = numberOf(p->value).value_or(0);
            if (p->code == 71) {
                type = static_cast<int>(n);
            } else if (p->code == 44) {
                width = n;
            } else if (p->code == 45) {
                gutter = n;
            } else if (p->code == 46 && height == 0) {
                height = n;
            }
        }
    }
    bool inInfo = false;
    int key = -1;
    const bool embeddedColumns = type != 0;
    for (const Pair* p = pairs.begin; p != pairs.end && !embeddedColumns; ++p) {
        if (p->code == 1000) {
            const QByteArrayView value = p->value.trimmed();
            if (value == "ACAD_MTEXT_COLUMN_INFO_BEGIN") {
                inInfo = true;
            } else if (value == "ACAD_MTEXT_COLUMN_INFO_END") {
                break;
            }
        } else if (inInfo && (p->code == 1070 || p->code == 1040)) {
            const double n = numberOf(p->value).value_or(0);
            if (key < 0) {
                key = static_cast<int>(n);
                continue;
            }
            if (key == 75) {
                type = static_cast<int>(n);
            } else if (key == 48) {
                width = n;
            } else if (key == 49) {
                gutter = n;
            } else if (key == 50 && p->code == 1070) {
                // The count of the heights that follow: the first is the columns' height.
                for (int left = std::clamp(static_cast<int>(n), 0, 1000);
                     left > 0 && p + 1 != pairs.end && p[1].code == 1040; --left) {
                    ++p;
                    if (height == 0) {
                        height = numberOf(p->value).value_or(0);
                    }
                }
            }
            key = -1;
        }
    }
    if (type == 0 || !(width > 0) || !std::isfinite(width)) {
        return;
    }
    text.columnWidth = width;
    text.columnGutter = std::isfinite(gutter) && gutter > 0 ? gutter : 0;
    const double columnHeight = height > 0 ? height : ownHeight;
    text.columnHeight = std::isfinite(columnHeight) && columnHeight > 0 ? columnHeight : 0;
}

// A multiline as its elements: each a polyline through the points its parameters give, the
// first of which is how far along each vertex's miter the element runs.
QList<Entity> readMultiline(const EntityPairs& pairs, Fields& fields, Entity& entity,
                            EntityRead& result)
{
    struct Vertex {
        QPointF at;
        QPointF miter;
        QList<double> offsets;  // by element
    };
    QList<Vertex> vertices;
    bool closed = false;
    qsizetype elements = 0;
    bool takesOffset = false;  // the next 41 is the current element's first parameter
    int parametersLeft = 0;
    for (const Pair* p = pairs.begin; p != pairs.end; ++p) {
        if (fields.common(*p, entity)) {
            continue;
        }
        switch (p->code) {
            case 2:
                result.multilineStyle = textOf(p->value.trimmed()).toUpper();
                break;
            case 71:
                closed = (integerOf(p->value) & 2) != 0;
                break;
            case 73:
                elements = std::clamp(integerOf(p->value), 0, 16);
                break;
            case 11:
                if (vertices.size() < kMaxMultilineVertices) {
                    vertices.append({QPointF(fields.coordinate(*p), 0), QPointF(), {}});
                }
                break;
            case 21:
                if (!vertices.isEmpty()) {
                    vertices.last().at.setY(fields.coordinate(*p));
                }
                break;
            case 13:
            case 23:
                if (!vertices.isEmpty()) {
                    setAxis(vertices.last().miter, p->code - 3, Fields::number(*p, 0));
                }
                break;
            case 74:
                parametersLeft = integerOf(p->value);
                takesOffset = parametersLeft > 0;
                if (!vertices.isEmpty() && !takesOffset) {
                    vertices.last().offsets.append(0);
                }
                break;
            case 41:
                if (takesOffset && !vertices.isEmpty()) {
                    vertices.last().offsets.append(Fields::number(*p, 0));
                    takesOffset = false;
                }
                break;
            default:
                break;
        }
    }
    result.paperSpace = fields.paperSpace;
    QList<Entity> parts;
    if (fields.broken || fields.invisible || vertices.size() < 2) {
        return parts;
    }
    for (qsizetype element = 0; element < elements; ++element) {
        Polyline line;
        line.closed = closed;
        for (const Vertex& vertex : vertices) {
            line.vertices.append({vertex.at + vertex.miter * vertex.offsets.value(element, 0)});
        }
        Entity part = entity;
        part.geometry = std::move(line);
        parts.append(std::move(part));
    }
    return parts;
}

// A multileader as what it draws: each leader line from its arrowhead to the landing, the
// landing (dogleg), and its text. Block content is not drawn.
class MultileaderReader {
public:
    MultileaderReader(const Pair* begin, const Pair* end) : begin_(begin), end_(end) {}

    // The parts, each with entity's look; nothing when it has nothing to draw or a coordinate
    // is not a finite number within reach.
    QList<Entity> read(Fields& fields, Entity& entity)
    {
        int depth = 0;  // 1 in the context data, 2 in a leader, 3 in a leader line
        Polyline line;
        QPointF landing, dogleg;
        double doglegLength = 0;
        QList<Polyline> lines;
        MText text;
        bool hasText = false;
        double arrowSize = 0;
        QPointF direction(1, 0);
        for (const Pair* p = begin_; p != end_; ++p) {
            if (fields.common(*p, entity)) {
                continue;
            }
            const QByteArrayView value = p->value.trimmed();
            if (p->code == 300 && value == "CONTEXT_DATA{") {
                depth = 1;
                continue;
            }
            if (p->code == 302 && value == "LEADER{") {
                depth = 2;
                landing = dogleg = QPointF();
                doglegLength = 0;
                continue;
            }
            if (p->code == 304 && value == "LEADER_LINE{") {
                depth = 3;
                line = Polyline();
                line.arrow = true;
                continue;
            }
            if (p->code == 305 && depth == 3) {
                line.vertices.append({landing});
                lines.append(line);
                depth = 2;
                continue;
            }
            if (p->code == 303 && depth == 2) {
                // The landing runs from where the leader lines end along the dogleg.
                if (doglegLength > 0 && !dogleg.isNull()) {
                    Polyline run;
                    run.vertices = {{landing}, {landing + dogleg * doglegLength}};
                    lines.append(run);
                }
                depth = 1;
                continue;
            }
            if (p->code == 301 && depth == 1) {
                depth = 0;
                continue;
            }
            const bool coordinate =
                (p->code >= 10 && p->code <= 13) || (p->code >= 20 && p->code <= 23);
            const double n = coordinate ? fields.coordinate(*p) : Fields::number(*p, 0);
            if (depth == 3 && (p->code == 10 || p->code == 20)) {
                if (p->code == 10) {
                    line.vertices.append({QPointF(n, 0)});
                } else if (!line.vertices.isEmpty()) {
                    line.vertices.last().at.setY(n);
                }
            } else if (depth == 2) {
                setPoint(p->code, n, 10, landing);
                setPoint(p->code, n, 11, dogleg);
                if (p->code == 40) {
                    doglegLength = n;
                }
            } else if (depth == 1) {
                setPoint(p->code, n, 12, text.at);
                setPoint(p->code, n, 13, direction);
                switch (p->code) {
                    case 41:
                        text.height = n;
                        break;
                    case 43:
                        text.boxWidth = n;
                        break;
                    case 140:
                        arrowSize = n;
                        break;
                    case 171:
                        text.attachment = std::clamp(wholeOf(n), 1, 9);
                        break;
                    case 290:
                        hasText = n != 0;
                        break;
                    case 304:
                        text.words = textOf(p->value);
                        break;
                    default:
                        break;
                }
            }
        }
        QList<Entity> parts;
        if (fields.broken) {
            return parts;
        }
        for (Polyline& leader : lines) {
            leader.arrowSize = leader.arrow ? arrowSize : 0;
            Entity part = entity;
            part.geometry = std::move(leader);
            parts.append(std::move(part));
        }
        if (hasText && !text.words.isEmpty()) {
            text.rotationDegrees = std::atan2(direction.y(), direction.x()) * 180 / M_PI;
            Entity part = entity;
            part.geometry = std::move(text);
            parts.append(std::move(part));
        }
        return parts;
    }

private:
    static void setPoint(int code, double n, int xCode, QPointF& point)
    {
        if (code == xCode) {
            point.setX(n);
        } else if (code == xCode + 10) {
            point.setY(n);
        }
    }

    const Pair* begin_;
    const Pair* end_;
};

}  // namespace

EntityRead readEntity(const EntityPairs& pairs, Names& names)
{
    Entity entity;
    Fields fields(names);
    EntityRead result;
    const QByteArrayView type = pairs.type;
    if (type == "MLINE") {
        QList<Entity> parts = readMultiline(pairs, fields, entity, result);
        if (!parts.isEmpty()) {
            result.entity = parts.takeFirst();
            result.more = std::move(parts);
        }
        return result;
    }
    if (type == "MULTILEADER" || type == "MLEADER") {
        QList<Entity> parts = MultileaderReader(pairs.begin, pairs.end).read(fields, entity);
        result.paperSpace = fields.paperSpace;
        if (fields.invisible || fields.broken) {
            return result;
        }
        if (parts.isEmpty()) {
            // Block content only, or nothing the host can make out: said, not drawn.
            entity.geometry = LeftOut{QString::fromLatin1(type), std::nullopt};
            result.entity = std::move(entity);
            return result;
        }
        result.entity = parts.takeFirst();
        result.more = std::move(parts);
        return result;
    }
    if (type == "HATCH") {
        HatchReader reader(pairs.begin, pairs.end);
        std::optional<Hatch> hatch = reader.read(fields, entity);
        result.paperSpace = fields.paperSpace;
        if (hatch && !fields.invisible) {
            if (!fields.facesUp()) {
                result.plane = placeInItsPlane(entity, fields.extrusion, 0);
            }
            entity.geometry = std::move(*hatch);
            result.entity = std::move(entity);
        }
        return result;
    }

    // Every other kind keeps its few fields in order of appearance.
    QPointF points[4];
    bool hasPoint[4] = {};
    double n40 = 0, n41 = 0, n42 = 0, n43 = 0, n44 = 0, n45 = 0, n46 = 0, n50 = 0, n51 = 0;
    double elevation = 0;  // the first point's z in its plane, or a polyline's elevation
    double secondZ = 0;    // the second point's z: an ellipse's major axis, MTEXT's direction
    bool hasElevation = false;
    bool has40 = false, has41 = false, has42 = false, has43 = false, has51 = false;
    int n70 = 0, n71 = 0, n72 = 0, n73 = 0, n74 = 0, n68 = 1, n69 = 0, n90 = 0;
    bool has71 = false;
    QString words;   // group 1: the text, or MTEXT's last piece
    QString pieces;  // group 3: MTEXT's earlier pieces, in file order
    QString dimensionStyle;
    QString name2;
    QString style = QStringLiteral("STANDARD");  // text names its style only when another
    Polyline polyline;
    Spline spline;
    QStringList frozen;
    QString clip;
    QList<QPointF> clipPoints;
    bool clipPointsPassed = false;  // the boundary had more vertices than are kept
    int xdataNumbers = -1;          // counts an R12 viewport's 1040s once its MVIEW data begins
    bool styleOverrides = false;    // in a DSTYLE's extended data
    int overriding = 0;             // the dimension variable whose value comes next
    Viewport viewport;
    QPointF viewTarget;
    for (const Pair* p = pairs.begin; p != pairs.end; ++p) {
        if (fields.common(*p, entity)) {
            continue;
        }
        const int code = p->code;
        if ((code == 14 || code == 24) && type == "WIPEOUT") {
            // The clipping boundary, in the image's pixels.
            const double value = fields.coordinate(*p);
            if (code == 14 && clipPoints.size() < kMaxClipPoints) {
                clipPoints.append(QPointF(value, 0));
            } else if (code == 14) {
                clipPointsPassed = true;
            } else if (code == 24 && !clipPoints.isEmpty()) {
                clipPoints.last().setY(value);
            }
            continue;
        }
        if (type == "VIEWPORT" && (code == 17 || code == 27)) {
            setAxis(viewTarget, code, fields.coordinate(*p));
            continue;
        }
        if (code >= 10 && code <= 23) {
            const int index = code % 10;
            if (index > 3) {
                continue;
            }
            const double value = fields.coordinate(*p);
            if (type == "LWPOLYLINE" || type == "LEADER") {
                if (code == 10) {
                    polyline.vertices.append({QPointF(value, 0)});
                } else if (code == 20 && !polyline.vertices.isEmpty()) {
                    polyline.vertices.last().at.setY(value);
                }
                continue;
            }
            if (type == "SPLINE" && (code == 10 || code == 20)) {
                if (code == 10) {
                    spline.controlPoints.append(QPointF(value, 0));
                } else if (!spline.controlPoints.isEmpty()) {
                    spline.controlPoints.last().setY(value);
                }
                continue;
            }
            if (type == "SPLINE" && (code == 11 || code == 21)) {
                if (code == 11) {
                    spline.fitPoints.append(QPointF(value, 0));
                } else if (!spline.fitPoints.isEmpty()) {
                    spline.fitPoints.last().setY(value);
                }
                continue;
            }
            setAxis(points[index], code, value);
            hasPoint[index] = true;
            continue;
        }
        const double value = code < 100 || code == 1040 ? Fields::number(*p, 0) : 0;
        switch (code) {
            case 1:
                words = textOf(p->value);
                break;
            case 3:
                pieces += textOf(p->value);
                if (type == "LEADER") {
                    dimensionStyle = textOf(p->value.trimmed());
                }
                break;
            case 2:
                name2 = textOf(p->value.trimmed());
                break;
            case 7:
                style = names(p->value.trimmed()).toUpper();
                break;
            case 40:
                n40 = value;
                has40 = true;
                if (type == "SPLINE") {
                    spline.knots.append(value);
                } else if (type == "LWPOLYLINE" && !polyline.vertices.isEmpty()) {
                    polyline.vertices.last().startWidth = value;
                }
                break;
            case 41:
                n41 = value;
                has41 = true;
                if (type == "SPLINE") {
                    spline.weights.append(value);
                } else if (type == "LWPOLYLINE" && !polyline.vertices.isEmpty()) {
                    polyline.vertices.last().endWidth = value;
                }
                break;
            case 42:
                n42 = value;
                has42 = true;
                if (type == "LWPOLYLINE" && !polyline.vertices.isEmpty()) {
                    polyline.vertices.last().bulge = value;
                }
                break;
            case 43:
                n43 = value;
                has43 = true;
                break;
            case 44:
                n44 = value;
                break;
            case 45:
                n45 = value;
                break;
            case 46:
                n46 = value;
                break;
            case 50:
                n50 = value;
                break;
            case 51:
                n51 = value;
                has51 = true;
                break;
            case 68:
                n68 = wholeOf(value);
                break;
            case 69:
                n69 = wholeOf(value);
                break;
            case 70:
                n70 = wholeOf(value);
                break;
            case 71:
                n71 = wholeOf(value);
                has71 = true;
                break;
            case 72:
                n72 = wholeOf(value);
                break;
            case 73:
                n73 = wholeOf(value);
                break;
            case 74:
                n74 = wholeOf(value);
                break;
            case 90:
                n90 = integerOf(p->value);
                // A polyline names its vertex count before its vertices: room for them at once.
                if (n90 > 0 && polyline.vertices.isEmpty() && type == "LWPOLYLINE") {
                    polyline.vertices.reserve(std::min(n90, 4096));
                }
                break;
            case 31:
                secondZ = value;
                break;
            case 30:
            case 38:
                if (!hasElevation) {
                    elevation = value;
                    hasElevation = true;
                }
                break;
            case 331:
                frozen.append(textOf(p->value.trimmed()));
                break;
            case 340:
                clip = textOf(p->value.trimmed());  // a viewport's boundary, an image's picture
                break;
            case 1000:
                if (p->value.trimmed() == "MVIEW") {
                    xdataNumbers = 0;
                }
                styleOverrides = p->value.trimmed() == "DSTYLE";
                break;
            case 1070:
                // A dimension style override: the variable's code, then its value.
                overriding = styleOverrides ? integerOf(p->value) : 0;
                break;
            case 1040:
                if (overriding == 41) {
                    result.arrowOverride = value;
                } else if (overriding == 40) {
                    result.scaleOverride = value;
                }
                overriding = 0;
                // An R12 viewport keeps its view in extended data: twist, height, centre.
                if (xdataNumbers >= 0) {
                    const int index = xdataNumbers++;
                    if (index == 0) {
                        viewport.twistDegrees = value;
                    } else if (index == 1) {
                        viewport.viewHeight = value;
                    } else if (index == 2) {
                        viewport.viewCentre.setX(value);
                    } else if (index == 3) {
                        viewport.viewCentre.setY(value);
                    }
                }
                break;
            case 1003:
                if (xdataNumbers >= 0) {
                    frozen.append(textOf(p->value.trimmed()));
                }
                break;
            default:
                break;
        }
    }
    result.paperSpace = fields.paperSpace;
    if (fields.broken || fields.invisible) {
        return result;
    }
    if (result.paperSpace && !fields.handle.isEmpty()) {
        entity.handle = textOf(fields.handle);
    }
    const QPointF at = points[0];
    if (type == "LINE") {
        entity.geometry = Line{at, points[1]};
    } else if (type == "RAY" || type == "XLINE") {
        if (points[1].isNull()) {
            return result;
        }
        entity.geometry = Ray{at, points[1], type == "XLINE"};
    } else if (type == "POINT") {
        entity.geometry = Point{at};
    } else if (type == "CIRCLE") {
        entity.geometry = Circle{at, std::abs(n40)};
    } else if (type == "ARC") {
        entity.geometry = Arc{at, std::abs(n40), n50, has51 ? n51 : 360};
    } else if (type == "ELLIPSE") {
        // Its axes are the drawing's, in 3D: the minor one is the normal crossed with the major
        // one, shortened by the ratio, and both are seen from above.
        const double ratio = has40 ? n40 : 1;
        const double* n = fields.extrusion;
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double major[3] = {points[1].x(), points[1].y(), secondZ};
        QPointF minor = minorAxisOf(points[1], ratio);
        if (length > 1e-12 && std::isfinite(length)) {
            minor = QPointF((n[1] * major[2] - n[2] * major[1]) / length * ratio,
                            (n[2] * major[0] - n[0] * major[2]) / length * ratio);
        }
        entity.geometry =
            Ellipse{at, points[1], ratio, has41 ? n41 : 0, has42 ? n42 : 2 * M_PI, minor};
    } else if (type == "LWPOLYLINE") {
        polyline.closed = (n70 & 1) != 0;
        if (has43) {
            for (Polyline::Vertex& vertex : polyline.vertices) {
                vertex.startWidth = vertex.endWidth = n43;
            }
        }
        entity.geometry = std::move(polyline);
    } else if (type == "POLYLINE") {
        // Meshes and polyface meshes (16, 64) print as their edges, which the reader gathers
        // from the vertices that follow; the polyline stands for them until then.
        Polyline open;
        open.closed = (n70 & 1) != 0;
        result.startWidth = n40;
        result.endWidth = n41;
        entity.geometry = std::move(open);
    } else if (type == "SPLINE") {
        spline.degree = has71 ? n71 : 3;
        spline.closed = (n70 & 1) != 0;
        entity.geometry = std::move(spline);
    } else if (type == "SOLID" || type == "TRACE" || type == "3DFACE") {
        Quad quad;
        quad.filled = type != "3DFACE";
        quad.hiddenEdges = quad.filled ? 0 : n70;
        // SOLID and TRACE fill their third and fourth corners crosswise: 1, 2, 4, 3.
        const QPointF fourth = hasPoint[3] ? points[3] : points[2];
        quad.corners = quad.filled ? QList<QPointF>{points[0], points[1], fourth, points[2]}
                                   : QList<QPointF>{points[0], points[1], points[2], fourth};
        entity.geometry = std::move(quad);
    } else if (type == "TEXT" || type == "ATTRIB" || type == "ATTDEF") {
        // An attribute's value stands where the drawing placed it, as text; an invisible one
        // does not print. A definition is its value where it is constant, else its tag: where
        // it stands decides whether either prints.
        if (type != "TEXT" && (n70 & 1) != 0) {
            return result;
        }
        if (type == "ATTDEF") {
            result.definition =
                (n70 & 2) != 0 ? AttributeDefinition::Constant : AttributeDefinition::Ordinary;
            result.tag = withControlCodes(name2);
        }
        Text text;
        text.height = has40 ? n40 : 2.5;
        text.rotationDegrees = n50;
        text.widthFactor = has41 ? n41 : 0;
        text.obliqueDegrees = n51;
        text.horizontal = n72;
        text.vertical = type == "TEXT" ? n73 : n74;
        text.at = (text.horizontal != 0 || text.vertical != 0) && hasPoint[1] ? points[1] : at;
        if (text.horizontal == 3 || text.horizontal == 5) {
            // Aligned and fitted text run from the first point to the second.
            text.at = at;
            text.rotationDegrees =
                std::atan2(points[1].y() - at.y(), points[1].x() - at.x()) * 180 / M_PI;
            text.span =
                hasPoint[1] ? std::hypot(points[1].x() - at.x(), points[1].y() - at.y()) : 0;
        }
        if (type == "TEXT") {
            text.backward = (n71 & 2) != 0;
            text.upsideDown = (n71 & 4) != 0;
        }
        text.style = style;
        text.words = withControlCodes(words);
        entity.geometry = std::move(text);
    } else if (type == "MTEXT") {
        MText text;
        text.at = at;
        text.height = has40 ? n40 : 2.5;
        text.boxWidth = n41;
        text.attachment = has71 ? std::clamp(n71, 1, 9) : 1;
        text.lineSpacing = n44 > 0 ? n44 : 1;
        text.rotationDegrees =
            hasPoint[1] ? std::atan2(points[1].y(), points[1].x()) * 180 / M_PI : n50;
        text.style = style;
        text.words = pieces + words;
        readColumns(pairs, text, n46);
        entity.mirrored = false;  // its direction is in world coordinates
        if (!fields.facesUp()) {
            const std::optional<std::array<double, 3>> direction =
                hasPoint[1]
                    ? std::optional(std::array<double, 3>{points[1].x(), points[1].y(), secondZ})
                    : std::nullopt;
            if (const std::optional<Space3> plane =
                    textPlane(fields.extrusion, direction, n50, at, elevation)) {
                // Laid out from its own origin, along its own x axis, in that plane.
                text.at = QPointF();
                text.rotationDegrees = 0;
                result.plane = *plane;
            }
        }
        entity.geometry = std::move(text);
    } else if (type == "INSERT") {
        Insert insert;
        insert.block = name2.toUpper();
        insert.at = at;
        insert.scaleX = has41 ? n41 : 1;
        insert.scaleY = has42 ? n42 : 1;
        insert.scaleZ = has43 && n43 != 0 ? n43 : 1;
        insert.rotationDegrees = n50;
        insert.columns = std::max(1, n70);
        insert.rows = std::max(1, n71);
        insert.columnSpacing = n44;
        insert.rowSpacing = n45;
        entity.geometry = std::move(insert);
    } else if (type == "IMAGE") {
        if (points[3].x() < 1 || points[3].y() < 1) {
            return result;
        }
        entity.geometry =
            Image{at, points[1], points[2], QSizeF(points[3].x(), points[3].y()), clip.toUpper()};
    } else if (type == "ACAD_TABLE") {
        // A table prints as the block its cells are drawn in, placed where it stands.
        entity.geometry = Insert{name2.toUpper(), at};
    } else if (type == "WIPEOUT" && clipPointsPassed) {
        // Cut short, its boundary would hide another part of the drawing than it does: it is
        // left out, and said so.
        entity.geometry = LeftOut{
            QStringLiteral("WIPEOUT of more than %1 vertices").arg(kMaxClipPoints), std::nullopt};
    } else if (type == "WIPEOUT") {
        std::optional<Quad> mask = wipeoutOf(at, points[1], points[2], points[3], clipPoints);
        if (!mask) {
            return result;
        }
        entity.geometry = std::move(*mask);
    } else if (type == "DIMENSION") {
        // A dimension prints as its geometry block, drawn where it stands.
        entity.mirrored = false;
        entity.geometry = Insert{name2.toUpper(), QPointF()};
    } else if (type == "LEADER") {
        polyline.arrow = !has71 || n71 != 0;
        result.dimensionStyle = dimensionStyle.toUpper();
        entity.geometry = std::move(polyline);
    } else if (type == "VIEWPORT") {
        viewport.centre = at;
        viewport.width = n40;
        viewport.height = n41;
        if (hasPoint[2] || n45 != 0) {
            viewport.viewCentre = points[2];
            viewport.target = viewTarget;
            viewport.viewHeight = n45;
            viewport.twistDegrees = n51;
        }
        viewport.id = n69;
        viewport.on = n68 != 0 && (n90 & 0x20000) == 0;
        viewport.frozenLayers = std::move(frozen);
        if ((n90 & 0x10000) != 0) {
            viewport.clipHandle = std::move(clip);
        }
        entity.geometry = std::move(viewport);
    } else {
        entity.geometry = LeftOut{QString::fromLatin1(type),
                                  hasPoint[0] ? std::optional<QPointF>(points[0]) : std::nullopt};
    }
    // A 3D polyline's vertices are the drawing's own.
    if (!fields.facesUp() && drawnInItsPlane(type) && !(type == "POLYLINE" && (n70 & 8) != 0)) {
        result.plane = placeInItsPlane(entity, fields.extrusion, elevation);
    }
    // Where the plane does not say (it faces up or down), the entity's height, for a block
    // placed in a tilted plane to see.
    entity.elevation = static_cast<float>(elevation);
    result.entity = std::move(entity);
    return result;
}

void addVertex(Polyline& polyline, const EntityPairs& pairs, double startWidth, double endWidth)
{
    const std::optional<VertexFields> vertex = readVertex(pairs);
    // A spline's frame points are its control polygon, not the curve.
    if (!vertex || (vertex->flags & 16) != 0 || polyline.vertices.size() >= kMaxCurvePoints * 50) {
        return;
    }
    polyline.vertices.append({vertex->at, vertex->bulge, vertex->startWidth.value_or(startWidth),
                              vertex->endWidth.value_or(endWidth)});
}

std::optional<MeshEdges> MeshEdges::of(const EntityPairs& polyline)
{
    MeshEdges mesh;
    for (const Pair* p = polyline.begin; p != polyline.end; ++p) {
        if (p->code == 70) {
            mesh.flags_ = integerOf(p->value);
        } else if (p->code == 71) {
            mesh.m_ = integerOf(p->value);
        } else if (p->code == 72) {
            mesh.n_ = integerOf(p->value);
        }
    }
    if ((mesh.flags_ & (16 | 64)) == 0) {
        return std::nullopt;
    }
    return mesh;
}

void MeshEdges::addVertex(const EntityPairs& pairs)
{
    if (vertices_.size() >= kMaxCurvePoints * 50) {
        return;
    }
    const std::optional<VertexFields> vertex = readVertex(pairs);
    if (!vertex) {
        return;
    }
    vertices_.append(
        {vertex->at,
         vertex->flags,
         {vertex->corners[0], vertex->corners[1], vertex->corners[2], vertex->corners[3]}});
}

QList<Line> MeshEdges::edges() const
{
    QList<Line> lines;
    if ((flags_ & 64) != 0) {
        // A polyface: its vertices first (flag 64), then faces (128 alone) naming them.
        QList<QPointF> points;
        for (const Vertex& vertex : vertices_) {
            if ((vertex.flags & 64) != 0) {
                points.append(vertex.at);
            }
        }
        for (const Vertex& face : vertices_) {
            if ((face.flags & 64) != 0 || (face.flags & 128) == 0) {
                continue;
            }
            int count = 0;
            while (count < 4 && face.corners[count] != 0) {
                ++count;
            }
            for (int i = 0; i < count; ++i) {
                const int from = face.corners[i];
                const int to = std::abs(face.corners[(i + 1) % count]);
                if (from > 0 && from <= points.size() && to > 0 && to <= points.size()) {
                    lines.append({points[from - 1], points[to - 1]});
                }
            }
        }
        return lines;
    }
    // A polygon mesh: M rows of N vertices, each row and column a line, closed where it says.
    if (m_ <= 0 || n_ <= 0 || qint64(m_) * n_ > vertices_.size()) {
        return lines;
    }
    const auto at = [&](int row, int column) { return vertices_[row * n_ + column].at; };
    const bool closedM = (flags_ & 1) != 0;
    const bool closedN = (flags_ & 32) != 0;
    for (int row = 0; row < m_; ++row) {
        for (int column = 0; column < n_; ++column) {
            if (column + 1 < n_ || (closedN && n_ > 2)) {
                lines.append({at(row, column), at(row, (column + 1) % n_)});
            }
            if (row + 1 < m_ || (closedM && m_ > 2)) {
                lines.append({at(row, column), at((row + 1) % m_, column)});
            }
        }
    }
    return lines;
}

}  // namespace orvanta::dxf
