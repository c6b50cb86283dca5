// SPDX-License-Identifier: Apache-2.0
#include "dxf_walk.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "formats/dxf/dxf_curves.h"

namespace orvanta {

using namespace dxf;

namespace {

// A text's em for its height: the painter sets capitals of the height in a face this large.
constexpr double kEmPerHeight = 1.4;

// How wide a line of text is set, in ems: each letter no narrower than a sans face sets it, the
// widest letters and every letter beyond ASCII (accented, Greek, CJK) a whole em.
double widthInEms(QStringView words)
{
    // Counts UTF-16 units, so a character outside the Basic Multilingual Plane is two units of
    // 0x80 or more and adds two ems. For "Ab W" the sum is 0.8 + 0.64 + 0.32 + 1.0 = 2.76 ems, and
    // an empty string gives 0.
    double ems = 0;
    for (const QChar c : words) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || u == u'W' || u == u'M' || u == u'm' || u == u'w' || u == u'@') {
            ems += 1.0;
        } else if (u == u' ') {
            ems += 0.32;
        } else if (u >= u'A' && u <= u'Z') {
            ems += 0.8;
        } else {
            ems += 0.64;
        }
    }
    return ems;
}

// A square of side 2 × radius with the centre in its middle: centre (5, 5) and radius 2 give (3,
// 3, 4 × 4).
QRectF around(const QPointF& centre, double radius)
{
    return {centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)};
}

// Grows the result through joined, so a lone point gives a zero-size rectangle at that point
// instead of being dropped. No points give a null QRectF.
template <typename Points, typename At>
QRectF boundsOfPoints(const Points& points, At at)
{
    std::optional<QRectF> bounds;
    for (const auto& point : points) {
        const QRectF here(at(point), QSizeF(0, 0));
        bounds = bounds ? joined(*bounds, here) : here;
    }
    return bounds.value_or(QRectF());
}

}  // namespace

// Defpoints is matched in any case and refused before the layer table is looked at. A layer that
// is not in the table prints.
bool layerPrints(const Model& model, const QString& layer)
{
    if (layer.compare(QStringLiteral("Defpoints"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    const auto found = model.layers.find(layer);
    return found == model.layers.end() || (!found->off && !found->frozen && found->plots);
}

// Works on the edges alone, so zero-size rectangles still count. A point at (1, 2) joined with (4,
// 0, 2 × 1) gives left 1, top 0, width 6 − 1 = 5 and height max(2, 1) − 0 = 2.
QRectF joined(const QRectF& a, const QRectF& b)
{
    const double left = std::min(a.left(), b.left());
    const double top = std::min(a.top(), b.top());
    return QRectF(left, top, std::max(a.right(), b.right()) - left,
                  std::max(a.bottom(), b.bottom()) - top);
}

// Each loop's vertices are bounded on their own and the results are joined. No loops give a null
// QRectF.
QRectF boundsOfLoops(const QList<Polyline>& loops)
{
    std::optional<QRectF> all;
    for (const Polyline& loop : loops) {
        const QRectF here = boundsOfPoints(loop.vertices, [](const auto& v) { return v.at; });
        all = all ? joined(*all, here) : here;
    }
    return all.value_or(QRectF());
}

// Bounds are taken in the entity's own coordinates, kind by kind. Only a ray and an entity left
// out give no bounds, and a mirrored entity other than an insert is flipped across x = 0
// afterwards.
std::optional<QRectF> boundsOf(const Entity& entity)
{
    const auto ofPoints = [](const auto& points) {
        return boundsOfPoints(points, [](QPointF p) { return p; });
    };
    std::optional<QRectF> bounds = std::visit(
        ForEachKind{
            [](const Line& line) -> std::optional<QRectF> {
                // Normalised, so a line drawn right to left or downward still has a positive width
                // and height.
                return QRectF(line.from, line.to).normalized();
            },
            // Rays reach everywhere.
            [](const Ray&) -> std::optional<QRectF> { return std::nullopt; },
            [](const Circle& circle) -> std::optional<QRectF> {
                return around(circle.centre, circle.radius);
            },
            [](const Arc& arc) -> std::optional<QRectF> {
                // The arc's degrees become radians, and its two axes are the radius along x and
                // along y.
                return ellipseArcBounds(arc.centre, QPointF(arc.radius, 0), QPointF(0, arc.radius),
                                        arc.startDegrees * M_PI / 180, arc.endDegrees * M_PI / 180,
                                        false);
            },
            [](const Ellipse& ellipse) -> std::optional<QRectF> {
                return ellipseArcBounds(ellipse.centre, ellipse.majorAxis, ellipse.minorAxis,
                                        ellipse.startParameter, ellipse.endParameter, true);
            },
            [](const Polyline& polyline) -> std::optional<QRectF> {
                // Every side grows by the largest start or end width found on any vertex. That is
                // more than the half width a stroke reaches, so the bounds stay generous.
                double widest = 0;
                for (const Polyline::Vertex& v : polyline.vertices) {
                    widest = std::max({widest, v.startWidth, v.endWidth});
                }
                QRectF bounds =
                    boundsOfPoints(polyline.vertices, [](const auto& v) { return v.at; });
                // A bulged segment's arc reaches past its ends.
                const qsizetype count = polyline.vertices.size();
                for (qsizetype i = 0; i < count; ++i) {
                    // Segment i runs to vertex i + 1. A closed polyline's last vertex runs back to
                    // vertex 0, and an open one's last vertex starts no segment: with 3 vertices,
                    // i = 2 gives 0 when closed and −1 when open.
                    const qsizetype next = i + 1 < count ? i + 1 : polyline.closed ? 0 : -1;
                    if (next >= 0 && polyline.vertices[i].bulge != 0) {
                        bounds = joined(
                            bounds, bulgeBounds(polyline.vertices[i].at, polyline.vertices[next].at,
                                                polyline.vertices[i].bulge));
                    }
                }
                return bounds.adjusted(-widest, -widest, widest, widest);
            },
            [&](const Spline& spline) -> std::optional<QRectF> {
                // Control points and fit points are bounded together, as one list.
                return ofPoints(spline.controlPoints + spline.fitPoints);
            },
            [](const Point& point) -> std::optional<QRectF> {
                return QRectF(point.at, QSizeF(0, 0));
            },
            [&](const Quad& quad) -> std::optional<QRectF> { return ofPoints(quad.corners); },
            [](const Hatch& hatch) -> std::optional<QRectF> { return boundsOfLoops(hatch.loops); },
            [](const Text& text) -> std::optional<QRectF> {
                // Stretched as the text is, where its alignment puts it.
                const bool spanned =
                    (text.horizontal == 3 || text.horizontal == 5) && text.span > 0;
                // Unless the text is spanned, its width is estimated from its letters. With height
                // 2.5, width factor 0 (taken as 1) and the words "AB" (1.6 ems), the width is 1.4
                // × 2.5 × 1 × 1.6 = 5.6.
                const double width = spanned ? text.span
                                             : kEmPerHeight * text.height *
                                                   (text.widthFactor > 0 ? text.widthFactor : 1) *
                                                   widthInEms(text.words);
                // The share of the width that lies left of the anchor. A width of 5.6 with share
                // 0.5 at x = 10 gives left 10 − 2.8 = 7.2.
                const double share = text.horizontal == 1 || text.horizontal == 4 ? 0.5
                                     : text.horizontal == 2                       ? 1
                                                                                  : 0;
                // Any turn of the text about its anchor stays within width + height of it in every
                // direction.
                if (text.rotationDegrees != 0) {
                    return around(text.at, width + text.height);
                }
                // Mirrored text reaches the other way from where it stands.
                const double left =
                    text.backward ? text.at.x() - (1 - share) * width : text.at.x() - share * width;
                // The box is 2.5 heights tall. It starts one height below the anchor, or 1.5
                // heights below when upside down. With height 2 and y = 0 it spans −2 to 3.
                const double bottom =
                    text.upsideDown ? text.at.y() - 1.5 * text.height : text.at.y() - text.height;
                return QRectF(left, bottom, width, 2.5 * text.height);
            },
            [](const MText& text) -> std::optional<QRectF> {
                // Splits on the paragraph codes \P and \N. The expression is static, so it is
                // built once.
                static const QRegularExpression breaks(QStringLiteral(R"(\\[PN])"));
                const QStringList paragraphs = text.words.split(breaks);
                // Starts at 1 em, so an empty text still has some width.
                double longest = 1;
                for (const QString& paragraph : paragraphs) {
                    longest = std::max(longest, widthInEms(paragraph));
                }
                const double width =
                    text.boxWidth > 0 ? text.boxWidth : kEmPerHeight * text.height * longest;
                // Each paragraph takes 1.7 heights: 3 paragraphs at height 2 give 10.2.
                const double height = 1.7 * text.height * paragraphs.size();
                // Attachment 1 to 9 becomes a column and a row of three. Attachment 5 gives column
                // 1 and row 1, which puts the box half left of the anchor and half above it.
                // Attachment 1 gives column 0 and row 0, so the box lies right of the anchor and
                // wholly below it.
                const int column = (text.attachment - 1) % 3;
                const int row = (text.attachment - 1) / 3;
                // A turned box fits in a square whose half side is the box's diagonal, whatever
                // the angle.
                return text.rotationDegrees == 0
                           ? QRectF(text.at.x() - column * width / 2,
                                    text.at.y() - height + row * height / 2, width, height)
                           : around(text.at, std::hypot(width, height));
            },
            // An insert's bounds are its block's, placed.
            [](const Insert&) -> std::optional<QRectF> { return QRectF(); },
            [](const Viewport& viewport) -> std::optional<QRectF> {
                // The viewport's width and height, centred on its centre.
                return QRectF(viewport.centre - QPointF(viewport.width, viewport.height) / 2,
                              QSizeF(viewport.width, viewport.height));
            },
            [&](const Image& image) -> std::optional<QRectF> {
                // The image's u and v vectors scaled by its pixel counts. Bounding all four
                // corners covers a slanted or sheared image.
                const QPointF across = image.u * image.pixels.width();
                const QPointF up = image.v * image.pixels.height();
                return ofPoints(QList<QPointF>{image.at, image.at + across, image.at + up,
                                               image.at + across + up});
            },
            // Where it would stand is not known; nothing of it prints.
            [](const LeftOut&) -> std::optional<QRectF> { return std::nullopt; },
        },
        entity.geometry);
    // The flip maps x from [l, r] to [−r, −l]: [2, 5] becomes left −5, width 3. Inserts are left
    // alone because Walk mirrors what their blocks hold.
    if (bounds && !std::holds_alternative<Insert>(entity.geometry) && entity.mirrored) {
        bounds = QRectF(-bounds->right(), bounds->top(), bounds->width(), bounds->height());
    }
    return bounds;
}

// The array offset comes after the scale and before the turn. The spacing is therefore not scaled,
// but it does follow the insert's rotation: column 2 at spacing 10 moves 20 along the turned x
// axis.
Space3 copySpace(const Insert& insert, const Block& block, int column, int row)
{
    const double turn = insert.rotationDegrees * M_PI / 180;
    const double cs = std::cos(turn);
    const double sn = std::sin(turn);
    Space3 scale;
    scale.m[0][0] = insert.scaleX;
    scale.m[1][1] = insert.scaleY;
    scale.m[2][2] = insert.scaleZ;
    Space3 rotate;
    rotate.m[0][0] = cs;
    rotate.m[0][1] = -sn;
    rotate.m[1][0] = sn;
    rotate.m[1][1] = cs;
    // Applied in this order: the base point to the origin, then scale (Z included), then array
    // offset, then turn, then the move to the insertion point.
    return Space3::moved(-block.base.x(), -block.base.y(), -block.baseZ)
        .then(scale)
        .then(Space3::moved(column * insert.columnSpacing, row * insert.rowSpacing, 0))
        .then(rotate)
        .then(Space3::moved(insert.at.x(), insert.at.y(), 0));
}

// A valid plane index uses that frame as it stands. Without one, a mirrored entity gets a frame
// facing down, and any other entity is only raised to its elevation.
Space3 Walk::spaceOf(const Entity& entity) const
{
    if (entity.plane >= 0 && entity.plane < model_.frames.size()) {
        return model_.frames[entity.plane];
    }
    if (entity.mirrored) {
        // Seen from below: x runs the other way, which the painter does itself for what it
        // draws, and its height is below.
        const double x[3] = {std::holds_alternative<Insert>(entity.geometry) ? -1.0 : 1.0, 0, 0};
        const double y[3] = {0, 1, 0};
        const double z[3] = {0, 0, -1};
        const double origin[3] = {0, 0, -double(entity.elevation)};
        return Space3::frame(x, y, z, origin);
    }
    return Space3::moved(0, 0, entity.elevation);
}

// The same chain as copySpace, in the plane only: no Z scale and no heights.
Affine copyPlacement(const Insert& insert, const Block& block, int column, int row)
{
    const double turn = insert.rotationDegrees * M_PI / 180;
    const double cs = std::cos(turn);
    const double sn = std::sin(turn);
    const Affine base{1, 0, 0, 1, -block.base.x(), -block.base.y()};
    const Affine scale{insert.scaleX, 0, 0, insert.scaleY, 0, 0};
    const Affine offset{1, 0, 0, 1, column * insert.columnSpacing, row * insert.rowSpacing};
    const Affine rotate{cs, sn, -sn, cs, 0, 0};
    const Affine move{1, 0, 0, 1, insert.at.x(), insert.at.y()};
    return base.then(scale).then(offset).then(rotate).then(move);
}

// Integer division rounds down. A 20-vertex polyline costs 1 + 20 / 8 = 3. A spline with 3 control
// and 2 fit points counts 8 × 5 = 40 and costs 1 + 40 / 8 = 6. A hatch counts the vertices of all
// its loops, and every other kind costs 1.
qint64 costOf(const Entity& entity)
{
    const Geometry& geometry = entity.geometry;
    qint64 points = 0;
    if (const auto* polyline = std::get_if<Polyline>(&geometry)) {
        points = polyline->vertices.size();
    } else if (const auto* spline = std::get_if<Spline>(&geometry)) {
        points = 8 * (spline->controlPoints.size() + spline->fitPoints.size());
    } else if (const auto* hatch = std::get_if<Hatch>(&geometry)) {
        for (const Polyline& loop : hatch->loops) {
            points += loop.vertices.size();
        }
    }
    return 1 + points / 8;
}

std::optional<Look> Walk::lookOf(const Entity& entity, const Look& outer) const
{
    // An entity on layer 0 takes the enclosing insert's layer, if there is one, for both the layer
    // lookup and the result.
    const QString& layerName =
        entity.layer == u"0" && !outer.layer.isEmpty() ? outer.layer : entity.layer;
    const auto layer = model_.layers.constFind(layerName);
    const bool known = layer != model_.layers.cend();
    // A viewport on a layer that does not plot (or Defpoints) still shows model space: only its
    // frame, which is not drawn, follows the layer.
    const bool viewShown = std::holds_alternative<Viewport>(entity.geometry) &&
                           (!known || (!layer->off && !layer->frozen));
    // A block placed on a layer that is off (or does not plot) hides only what it holds on
    // layer 0, which takes that layer; what it holds on other layers is theirs. A frozen layer
    // hides all of it.
    const bool blockEntered =
        std::holds_alternative<Insert>(entity.geometry) && (!known || !layer->frozen);
    // The hidden-layer set is checked for viewports and inserts too, so hiding a layer drops those
    // entities outright.
    if ((!viewShown && !blockEntered && !layerPrints(model_, layerName)) ||
        (hidden_ != nullptr && hidden_->contains(layerName))) {
        return std::nullopt;
    }
    Look look;
    look.layer = layerName;
    // A pure white true colour beside colour 7 is colour 7, which plots black on white paper.
    const auto withTrue = [](const std::optional<quint32>& rgb, int aci) {
        return rgb && !(*rgb == 0xFFFFFF && std::abs(aci) == 7) ? trueColour(*rgb)
                                                                : aciColour(std::abs(aci));
    };
    // An explicit index goes through withTrue. A true colour with BYBLOCK or BYLAYER wins
    // outright. BYBLOCK takes the insert's colour. BYLAYER takes the layer's colour, or index 7
    // when the layer is unknown. Any other index is taken by absolute value.
    if (entity.trueColour && entity.colour != kByBlock && entity.colour != kByLayer) {
        look.colour = withTrue(entity.trueColour, entity.colour);
    } else if (entity.trueColour) {
        look.colour = trueColour(*entity.trueColour);
    } else if (entity.colour == kByBlock) {
        look.colour = outer.colour;
    } else if (entity.colour == kByLayer) {
        look.colour = known ? withTrue(layer->trueColour, layer->colour) : aciColour(7);
    } else {
        look.colour = aciColour(std::abs(entity.colour));
    }
    // An empty linetype takes the layer's, or none when the layer is unknown. BYBLOCK takes the
    // insert's, and any other name is kept as written.
    if (entity.linetype.isEmpty()) {
        look.linetype = known ? layer->linetype : QString();
    } else {
        look.linetype = entity.linetype == u"BYBLOCK" ? outer.linetype : entity.linetype;
    }
    // A weight of zero or more is used as it stands, and by-block takes the insert's weight. Any
    // other negative value falls to the layer's weight when it is known and not negative, else to
    // 0.25 mm.
    if (entity.lineweightMm >= 0) {
        look.weightMm = entity.lineweightMm;
    } else if (entity.lineweightMm == kLineweightByBlock) {
        look.weightMm = outer.weightMm;
    } else {
        look.weightMm =
            known && layer->lineweightMm >= 0 ? layer->lineweightMm : kDefaultLineweightMm;
    }
    return look;
}

}  // namespace orvanta
