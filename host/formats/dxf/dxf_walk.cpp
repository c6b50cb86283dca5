// SPDX-License-Identifier: Apache-2.0
#include "dxf_walk.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

using namespace dxf;

namespace {

QRectF around(const QPointF& centre, double radius)
{
    return {centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)};
}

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

bool layerPrints(const Model& model, const QString& layer)
{
    if (layer.compare(QStringLiteral("Defpoints"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    const auto found = model.layers.find(layer);
    return found == model.layers.end() || (!found->off && !found->frozen && found->plots);
}

QRectF joined(const QRectF& a, const QRectF& b)
{
    const double left = std::min(a.left(), b.left());
    const double top = std::min(a.top(), b.top());
    return QRectF(left, top, std::max(a.right(), b.right()) - left,
                  std::max(a.bottom(), b.bottom()) - top);
}

QRectF boundsOfLoops(const QList<Polyline>& loops)
{
    std::optional<QRectF> all;
    for (const Polyline& loop : loops) {
        const QRectF here = boundsOfPoints(loop.vertices, [](const auto& v) { return v.at; });
        all = all ? joined(*all, here) : here;
    }
    return all.value_or(QRectF());
}

std::optional<QRectF> boundsOf(const Entity& entity)
{
    const Geometry& geometry = entity.geometry;
    QRectF bounds;
    if (const auto* line = std::get_if<Line>(&geometry)) {
        bounds = QRectF(line->from, line->to).normalized();
    } else if (std::holds_alternative<Ray>(geometry)) {
        return std::nullopt;
    } else if (const auto* circle = std::get_if<Circle>(&geometry)) {
        bounds = around(circle->centre, circle->radius);
    } else if (const auto* arc = std::get_if<Arc>(&geometry)) {
        bounds = around(arc->centre, arc->radius);
    } else if (const auto* ellipse = std::get_if<Ellipse>(&geometry)) {
        bounds =
            around(ellipse->centre, std::hypot(ellipse->majorAxis.x(), ellipse->majorAxis.y()));
    } else if (const auto* polyline = std::get_if<Polyline>(&geometry)) {
        double widest = 0;
        for (const Polyline::Vertex& v : polyline->vertices) {
            widest = std::max({widest, v.startWidth, v.endWidth});
        }
        bounds = boundsOfPoints(polyline->vertices, [](const auto& v) {
                     return v.at;
                 }).adjusted(-widest, -widest, widest, widest);
    } else if (const auto* spline = std::get_if<Spline>(&geometry)) {
        bounds =
            boundsOfPoints(spline->controlPoints + spline->fitPoints, [](QPointF p) { return p; });
    } else if (const auto* point = std::get_if<Point>(&geometry)) {
        bounds = QRectF(point->at, QSizeF(0, 0));
    } else if (const auto* quad = std::get_if<Quad>(&geometry)) {
        bounds = boundsOfPoints(quad->corners, [](QPointF p) { return p; });
    } else if (const auto* hatch = std::get_if<Hatch>(&geometry)) {
        bounds = boundsOfLoops(hatch->loops);
    } else if (const auto* text = std::get_if<Text>(&geometry)) {
        // About as wide as a sans face sets it, where its alignment puts it.
        const double width = 0.7 * text->height * text->words.size();
        const double share = text->horizontal == 1 || text->horizontal == 4 ? 0.5
                             : text->horizontal == 2                        ? 1
                                                                            : 0;
        bounds = text->rotationDegrees == 0
                     ? QRectF(text->at.x() - share * width, text->at.y() - text->height, width,
                              2.5 * text->height)
                     : around(text->at, width + text->height);
    } else if (const auto* text = std::get_if<MText>(&geometry)) {
        const QStringList paragraphs = text->words.split(QStringLiteral("\\P"));
        qsizetype longest = 1;
        for (const QString& paragraph : paragraphs) {
            longest = std::max(longest, paragraph.size());
        }
        const double width = text->boxWidth > 0 ? text->boxWidth : 0.7 * text->height * longest;
        const double height = 1.7 * text->height * paragraphs.size();
        const int column = (text->attachment - 1) % 3;
        const int row = (text->attachment - 1) / 3;
        bounds = text->rotationDegrees == 0
                     ? QRectF(text->at.x() - column * width / 2,
                              text->at.y() - height + row * height / 2, width, height)
                     : around(text->at, std::hypot(width, height));
    } else if (const auto* viewport = std::get_if<Viewport>(&geometry)) {
        bounds = QRectF(viewport->centre - QPointF(viewport->width, viewport->height) / 2,
                        QSizeF(viewport->width, viewport->height));
    } else {
        return QRectF();  // an insert's bounds are its block's, placed
    }
    if (entity.mirrored) {
        bounds = QRectF(-bounds.right(), bounds.top(), bounds.width(), bounds.height());
    }
    return bounds;
}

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
    const QString& layerName =
        entity.layer == u"0" && !outer.layer.isEmpty() ? outer.layer : entity.layer;
    if (!layerPrints(model_, layerName) || (hidden_ != nullptr && hidden_->contains(layerName))) {
        return std::nullopt;
    }
    const auto layer = model_.layers.constFind(layerName);
    const bool known = layer != model_.layers.cend();
    Look look;
    look.layer = layerName;
    if (entity.trueColour) {
        look.colour = trueColour(*entity.trueColour);
    } else if (entity.colour == kByBlock) {
        look.colour = outer.colour;
    } else if (entity.colour == kByLayer) {
        look.colour = known && layer->trueColour ? trueColour(*layer->trueColour)
                                                 : aciColour(known ? layer->colour : 7);
    } else {
        look.colour = aciColour(std::abs(entity.colour));
    }
    if (entity.linetype.isEmpty()) {
        look.linetype = known ? layer->linetype : QString();
    } else {
        look.linetype = entity.linetype == u"BYBLOCK" ? outer.linetype : entity.linetype;
    }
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
