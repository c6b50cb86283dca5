// SPDX-License-Identifier: Apache-2.0
#include "dxf_painter.h"

#include <QSet>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "drawings/dxf_curves.h"
#include "output/affine.h"
#include "output/cairo_page.h"
#include "output/dxf_looks.h"
#include "output/dxf_mtext.h"
#include "output/text_painter.h"

namespace orvanta {
namespace {

using namespace dxf;

constexpr double kDefaultLineweightMm = 0.25;

// How deep blocks may nest, and how many entities one sheet may draw (a long path counting as
// several), blocks repeated and viewports included: a block that inserts itself, or
// arrays of arrays, end there.
constexpr int kMaxBlockDepth = 16;
constexpr qint64 kMaxDrawnEntities = 2000000;
// Pattern lines one hatch may draw.
constexpr qint64 kMaxHatchLines = 5000;

// The smallest rectangle holding both, however thin either is: QRectF's own union takes a
// rectangle without area for no rectangle at all.
QRectF joined(const QRectF& a, const QRectF& b)
{
    const double left = std::min(a.left(), b.left());
    const double top = std::min(a.top(), b.top());
    return QRectF(left, top, std::max(a.right(), b.right()) - left,
                  std::max(a.bottom(), b.bottom()) - top);
}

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

// Where an entity lies in its own units, generously: enough to cull what a view cannot show and
// to size a sheet by what prints. Rays reach everywhere and have no bounds.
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
        bounds = joined(boundsOfPoints(spline->controlPoints, [](QPointF p) { return p; }),
                        boundsOfPoints(spline->fitPoints, [](QPointF p) { return p; }));
        if (spline->controlPoints.isEmpty() || spline->fitPoints.isEmpty()) {
            bounds = spline->controlPoints.isEmpty()
                         ? boundsOfPoints(spline->fitPoints, [](QPointF p) { return p; })
                         : boundsOfPoints(spline->controlPoints, [](QPointF p) { return p; });
        }
    } else if (const auto* point = std::get_if<Point>(&geometry)) {
        bounds = QRectF(point->at, QSizeF(0, 0));
    } else if (const auto* quad = std::get_if<Quad>(&geometry)) {
        bounds = boundsOfPoints(quad->corners, [](QPointF p) { return p; });
    } else if (const auto* hatch = std::get_if<Hatch>(&geometry)) {
        std::optional<QRectF> all;
        for (const Polyline& loop : hatch->loops) {
            const QRectF here = boundsOfPoints(loop.vertices, [](const auto& v) { return v.at; });
            all = all ? joined(*all, here) : here;
        }
        bounds = all.value_or(QRectF());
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

// The placement of one copy of an insert's block: moved to the insertion point, turned, moved to
// its column and row, scaled, its base point first.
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

// What drawing an entity costs against a sheet's budget: one, and one more for every eight
// points of its path, so that a block of long splines repeated in arrays ends where a block of
// lines would, and a sheet draws at most sixteen million points.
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

// How an entity prints, resolved from itself, its layer, and the insert it is in.
struct Look {
    QString layer;  // for layer 0 inside a block: the insert's
    Rgb colour;
    QString linetype;  // upper case; empty or CONTINUOUS: a solid line
    double weightMm = kDefaultLineweightMm;
};

// Walks the entities that print, through inserted blocks, with what each inherits: the layer
// of entities on layer 0, the colour, linetype and line weight of those by block, and where it
// is placed.
class Walk {
public:
    // Layers named in hiddenLayers, when given, do not print either; the set must outlive the
    // walk.
    Walk(const Model& model, qint64& budget, const QSet<QString>* hiddenLayers = nullptr)
        : model_(model), budget_(budget), hidden_(hiddenLayers)
    {}

    template <typename Visit>
    void entities(const QList<Entity>& list, const Look& outer, const Affine& placement,
                  Visit&& visit)
    {
        for (const Entity& entity : list) {
            budget_ -= costOf(entity);
            if (budget_ < 0) {
                return;
            }
            std::optional<Look> look = lookOf(entity, outer);
            if (!look) {
                continue;
            }
            const auto* insert = std::get_if<Insert>(&entity.geometry);
            if (insert == nullptr) {
                visit(entity, *look, placement);
                continue;
            }
            const auto block = model_.blocks.find(insert->block);
            if (block == model_.blocks.end() || blocks_.size() >= kMaxBlockDepth ||
                blocks_.contains(insert->block)) {
                continue;
            }
            blocks_.append(insert->block);
            const Affine mirror = entity.mirrored ? Affine{-1, 0, 0, 1, 0, 0} : Affine{};
            for (int row = 0; row < std::min(insert->rows, 10000) && budget_ > 0; ++row) {
                for (int column = 0; column < std::min(insert->columns, 10000) && budget_ > 0;
                     ++column) {
                    entities(
                        block->entities, *look,
                        copyPlacement(*insert, *block, column, row).then(mirror).then(placement),
                        visit);
                }
            }
            blocks_.removeLast();
        }
    }

private:
    std::optional<Look> lookOf(const Entity& entity, const Look& outer) const
    {
        const QString& layerName =
            entity.layer == u"0" && !outer.layer.isEmpty() ? outer.layer : entity.layer;
        if (!layerPrints(model_, layerName) ||
            (hidden_ != nullptr && hidden_->contains(layerName))) {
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

    const Model& model_;
    qint64& budget_;
    const QSet<QString>* hidden_;
    QStringList blocks_;  // being walked, to stop a block inside itself
};

// An arc, anticlockwise from start to end (or clockwise when negative), in the context's user
// space. cairo follows an arc in pieces that stay within a fraction of a point of it, so an arc
// hundreds of metres across on paper (a vast circle seen through a close view) would cost
// millions of pieces; such arcs are followed in at most 2,048 straight pieces a turn instead,
// which stray from the arc only where it lies far off the paper.
void arcPath(cairo_t* cr, double cx, double cy, double radius, double start, double end,
             bool negative = false)
{
    constexpr double kLargestCurvedRadiusPt = 1e5;
    double dx = radius, dy = 0, ex = 0, ey = radius;
    cairo_user_to_device_distance(cr, &dx, &dy);
    cairo_user_to_device_distance(cr, &ex, &ey);
    if (!(std::max(std::hypot(dx, dy), std::hypot(ex, ey)) > kLargestCurvedRadiusPt)) {
        if (negative) {
            cairo_arc_negative(cr, cx, cy, radius, start, end);
        } else {
            cairo_arc(cr, cx, cy, radius, start, end);
        }
        return;
    }
    double sweep = negative ? start - end : end - start;
    while (sweep < 0) {
        sweep += 2 * M_PI;
    }
    sweep = std::min(sweep, 2 * M_PI);
    const int pieces = std::max(1, static_cast<int>(std::ceil(sweep / (2 * M_PI) * 2048)));
    for (int i = 0; i <= pieces; ++i) {
        const double angle = start + (negative ? -sweep : sweep) * i / pieces;
        const double x = cx + radius * std::cos(angle), y = cy + radius * std::sin(angle);
        if (i == 0 && cairo_has_current_point(cr)) {
            cairo_line_to(cr, x, y);
        } else if (i == 0) {
            cairo_move_to(cr, x, y);
        } else {
            cairo_line_to(cr, x, y);
        }
    }
}

// A polyline's bulged segment as an arc: its centre, radius and angles, y up.
void bulgeArc(cairo_t* cr, const QPointF& from, const QPointF& to, double bulge)
{
    const double chord = std::hypot(to.x() - from.x(), to.y() - from.y());
    if (chord == 0) {
        return;
    }
    // The arc runs anticlockwise for a positive bulge, so its centre lies left of the chord,
    // or right of it once the arc passes half a turn.
    const double sagitta = std::abs(bulge) * chord / 2;
    const double radius = (chord * chord / 4 + sagitta * sagitta) / (2 * sagitta);
    const QPointF left(-(to.y() - from.y()) / chord, (to.x() - from.x()) / chord);
    const QPointF centre = (from + to) / 2 + left * (bulge > 0 ? 1 : -1) * (radius - sagitta);
    const double start = std::atan2(from.y() - centre.y(), from.x() - centre.x());
    const double end = std::atan2(to.y() - centre.y(), to.x() - centre.x());
    if (bulge > 0) {
        arcPath(cr, centre.x(), centre.y(), radius, start, end);
    } else {
        arcPath(cr, centre.x(), centre.y(), radius, start, end, true);
    }
}

// One segment of a polyline, from vertex i to the next.
void segmentPath(cairo_t* cr, const Polyline& polyline, qsizetype i)
{
    const auto& v = polyline.vertices;
    const qsizetype next = (i + 1) % v.size();
    if (v[i].bulge != 0) {
        bulgeArc(cr, v[i].at, v[next].at, v[i].bulge);
    } else {
        cairo_line_to(cr, v[next].at.x(), v[next].at.y());
    }
}

void polylinePath(cairo_t* cr, const Polyline& polyline)
{
    const auto& v = polyline.vertices;
    if (v.isEmpty()) {
        return;
    }
    cairo_move_to(cr, v[0].at.x(), v[0].at.y());
    const qsizetype segments = polyline.closed ? v.size() : v.size() - 1;
    for (qsizetype i = 0; i < segments; ++i) {
        segmentPath(cr, polyline, i);
    }
    if (polyline.closed) {
        cairo_close_path(cr);
    }
}

void pointsPath(cairo_t* cr, const QList<QPointF>& points, bool closed)
{
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i == 0) {
            cairo_move_to(cr, points[i].x(), points[i].y());
        } else {
            cairo_line_to(cr, points[i].x(), points[i].y());
        }
    }
    if (closed && !points.isEmpty()) {
        cairo_close_path(cr);
    }
}

void ellipsePath(cairo_t* cr, const Ellipse& ellipse)
{
    const double major = std::hypot(ellipse.majorAxis.x(), ellipse.majorAxis.y());
    if (major == 0 || ellipse.ratio == 0) {
        return;
    }
    double end = ellipse.endParameter;
    while (end <= ellipse.startParameter) {
        end += 2 * M_PI;
    }
    // The unit circle stretched and turned; the stroke's width is set outside the stretch.
    cairo_save(cr);
    cairo_translate(cr, ellipse.centre.x(), ellipse.centre.y());
    cairo_rotate(cr, std::atan2(ellipse.majorAxis.y(), ellipse.majorAxis.x()));
    cairo_scale(cr, major, major * ellipse.ratio);
    cairo_new_sub_path(cr);
    arcPath(cr, 0, 0, 1, ellipse.startParameter, end);
    cairo_restore(cr);
}

// The outline an entity gives a viewport's clipping boundary or a hatch.
void outlinePath(cairo_t* cr, const Geometry& geometry)
{
    if (const auto* polyline = std::get_if<Polyline>(&geometry)) {
        Polyline closed = *polyline;
        closed.closed = true;
        polylinePath(cr, closed);
    } else if (const auto* circle = std::get_if<Circle>(&geometry)) {
        cairo_new_sub_path(cr);
        arcPath(cr, circle->centre.x(), circle->centre.y(), circle->radius, 0, 2 * M_PI);
    } else if (const auto* ellipse = std::get_if<Ellipse>(&geometry)) {
        ellipsePath(cr, *ellipse);
    } else if (const auto* spline = std::get_if<Spline>(&geometry)) {
        pointsPath(cr, splinePoints(*spline), true);
    }
}

class SheetPainter {
public:
    SheetPainter(cairo_t* cr, const Model& model) : cr_(cr), model_(model), text_(cr) {}

    // Entities of one space, with the region they may show in, in their units, and how long
    // their dashes are drawn relative to their units.
    // Viewports open onto model space from paper space only: one in model space would show
    // model space inside itself without end.
    void paint(const QList<Entity>& entities, const QRectF& region, double dashScale,
               const QSet<QString>& hiddenLayers, const Entity* overall, bool paperSpace)
    {
        Walk walk(model_, budget_, &hiddenLayers);
        Look top;
        top.colour = aciColour(7);
        walk.entities(
            entities, top, Affine{},
            [&](const Entity& entity, const Look& look, const Affine& placement) {
                if (&entity == overall) {
                    return;
                }
                const std::optional<QRectF> bounds = boundsOf(entity);
                if (bounds &&
                    !placement.map(*bounds).adjusted(-1e-9, -1e-9, 1e-9, 1e-9).intersects(region)) {
                    return;
                }
                if (const auto* viewport = std::get_if<Viewport>(&entity.geometry)) {
                    if (paperSpace) {
                        flush();
                        paintViewport(*viewport, entities, placement);
                    }
                    return;
                }
                if (outlineOnly(entity, look)) {
                    addOutline(entity, look, region, placement);
                    return;
                }
                flush();
                cairo_save(cr_);
                const cairo_matrix_t matrix{placement.a, placement.b, placement.c,
                                            placement.d, placement.e, placement.f};
                cairo_transform(cr_, &matrix);
                paintEntity(entity, look, region, placement, dashScale);
                cairo_restore(cr_);
            });
        flush();
    }

private:
    // Whether an entity is only a continuous outline, which joins the outlines of the same pen
    // in one path: a page of many short strokes costs the PDF surface per stroke.
    bool outlineOnly(const Entity& entity, const Look& look) const
    {
        const Geometry& geometry = entity.geometry;
        if (const auto* polyline = std::get_if<Polyline>(&geometry)) {
            if (std::any_of(
                    polyline->vertices.begin(), polyline->vertices.end(),
                    [](const Polyline::Vertex& v) { return v.startWidth > 0 || v.endWidth > 0; })) {
                return false;
            }
        } else if (!std::holds_alternative<Line>(geometry) &&
                   !std::holds_alternative<Circle>(geometry) &&
                   !std::holds_alternative<Arc>(geometry) &&
                   !std::holds_alternative<Ellipse>(geometry) &&
                   !std::holds_alternative<Spline>(geometry) &&
                   !std::holds_alternative<Ray>(geometry) &&
                   !std::holds_alternative<Point>(geometry)) {
            return false;
        }
        if (look.linetype.isEmpty()) {
            return true;
        }
        const auto linetype = model_.linetypes.constFind(look.linetype);
        return linetype == model_.linetypes.cend() ||
               std::none_of(linetype->pattern.begin(), linetype->pattern.end(),
                            [](double element) { return element < 0; });
    }

    // Adds an outline to the pending path of its pen, stroking what was pending if the pen
    // changes. The path keeps where each piece was placed; the pen is set when it is stroked.
    void addOutline(const Entity& entity, const Look& look, const QRectF& region,
                    const Affine& placement)
    {
        if (pending_ && (look.weightMm != pen_.weightMm || look.colour.r != pen_.colour.r ||
                         look.colour.g != pen_.colour.g || look.colour.b != pen_.colour.b)) {
            flush();
        }
        pen_.colour = look.colour;
        pen_.weightMm = look.weightMm;
        pending_ = true;
        cairo_save(cr_);
        const cairo_matrix_t matrix{placement.a, placement.b, placement.c,
                                    placement.d, placement.e, placement.f};
        cairo_transform(cr_, &matrix);
        if (entity.mirrored) {
            cairo_scale(cr_, -1, 1);
        }
        outline(entity.geometry, region, placement);
        cairo_restore(cr_);
    }

    // Strokes the pending outlines.
    void flush()
    {
        if (!pending_) {
            return;
        }
        pending_ = false;
        cairo_set_source_rgb(cr_, pen_.colour.r, pen_.colour.g, pen_.colour.b);
        cairo_set_line_width(cr_, paperLineWidth(cr_, pen_.weightMm));
        cairo_set_dash(cr_, nullptr, 0, 0);
        cairo_stroke(cr_);
    }

    // Model space through a viewport: at its view's centre, scale and twist, clipped to its
    // rectangle or its clipping boundary, without the layers frozen in it.
    void paintViewport(const Viewport& viewport, const QList<Entity>& layoutEntities,
                       const Affine& placement)
    {
        if (!viewport.on || viewport.viewHeight <= 0 || viewport.height <= 0 ||
            viewport.width <= 0) {
            return;
        }
        const double scale = viewport.height / viewport.viewHeight;
        cairo_save(cr_);
        const cairo_matrix_t matrix{placement.a, placement.b, placement.c,
                                    placement.d, placement.e, placement.f};
        cairo_transform(cr_, &matrix);
        cairo_new_path(cr_);
        const Entity* boundary = nullptr;
        if (!viewport.clipHandle.isEmpty()) {
            for (const Entity& entity : layoutEntities) {
                if (entity.handle.compare(viewport.clipHandle, Qt::CaseInsensitive) == 0) {
                    boundary = &entity;
                    break;
                }
            }
        }
        if (boundary != nullptr) {
            outlinePath(cr_, boundary->geometry);
        } else {
            cairo_rectangle(cr_, viewport.centre.x() - viewport.width / 2,
                            viewport.centre.y() - viewport.height / 2, viewport.width,
                            viewport.height);
        }
        cairo_clip(cr_);
        const double twist = viewport.twistDegrees * M_PI / 180;
        cairo_translate(cr_, viewport.centre.x(), viewport.centre.y());
        cairo_scale(cr_, scale, scale);
        cairo_translate(cr_, -viewport.viewCentre.x(), -viewport.viewCentre.y());
        cairo_rotate(cr_, twist);
        // What the view can show, in model space: its rectangle turned back.
        const Affine back{
            std::cos(-twist), std::sin(-twist), -std::sin(-twist), std::cos(-twist), 0, 0};
        const QRectF window(
            viewport.viewCentre - QPointF(viewport.width, viewport.height) / (2 * scale),
            QSizeF(viewport.width, viewport.height) / scale);
        QSet<QString> frozen;
        for (const QString& layer : viewport.frozenLayers) {
            frozen.insert(model_.layerByHandle.value(layer.toUpper(), layer));
        }
        paint(model_.modelSpace, back.map(window), model_.paperLinetypeScale ? 1 / scale : 1.0,
              frozen, nullptr, false);
        cairo_restore(cr_);
    }

    void setLook(const Entity& entity, const Look& look, double dashScale)
    {
        cairo_set_source_rgb(cr_, look.colour.r, look.colour.g, look.colour.b);
        cairo_set_line_width(cr_, paperLineWidth(cr_, look.weightMm));
        const auto linetype = model_.linetypes.constFind(look.linetype);
        if (linetype == model_.linetypes.cend()) {
            cairo_set_dash(cr_, nullptr, 0, 0);
        } else {
            setDashes(cr_, linetype->pattern,
                      model_.linetypeScale * entity.linetypeScale * dashScale);
        }
    }

    void paintEntity(const Entity& entity, const Look& look, const QRectF& region,
                     const Affine& placement, double dashScale)
    {
        setLook(entity, look, dashScale);
        if (entity.mirrored) {
            cairo_scale(cr_, -1, 1);
        }
        const Geometry& geometry = entity.geometry;
        if (const auto* quad = std::get_if<Quad>(&geometry)) {
            paintQuad(*quad);
            return;
        } else if (const auto* hatch = std::get_if<Hatch>(&geometry)) {
            paintHatch(*hatch);
            return;
        } else if (const auto* words = std::get_if<Text>(&geometry)) {
            paintText(*words);
            return;
        } else if (const auto* words = std::get_if<MText>(&geometry)) {
            paintMText(*words);
            return;
        } else if (const auto* polyline = std::get_if<Polyline>(&geometry)) {
            paintPolyline(*polyline);
        } else {
            outline(geometry, region, placement);
        }
        cairo_stroke(cr_);
    }

    // The path of an entity drawn as a line alone.
    void outline(const Geometry& geometry, const QRectF& region, const Affine& placement)
    {
        if (const auto* line = std::get_if<Line>(&geometry)) {
            cairo_move_to(cr_, line->from.x(), line->from.y());
            cairo_line_to(cr_, line->to.x(), line->to.y());
        } else if (const auto* ray = std::get_if<Ray>(&geometry)) {
            paintRay(*ray, region, placement);
        } else if (const auto* circle = std::get_if<Circle>(&geometry)) {
            cairo_new_sub_path(cr_);
            arcPath(cr_, circle->centre.x(), circle->centre.y(), circle->radius, 0, 2 * M_PI);
        } else if (const auto* arc = std::get_if<Arc>(&geometry)) {
            cairo_new_sub_path(cr_);
            arcPath(cr_, arc->centre.x(), arc->centre.y(), arc->radius,
                    arc->startDegrees * M_PI / 180, arc->endDegrees * M_PI / 180);
        } else if (const auto* ellipse = std::get_if<Ellipse>(&geometry)) {
            ellipsePath(cr_, *ellipse);
        } else if (const auto* polyline = std::get_if<Polyline>(&geometry)) {
            polylinePath(cr_, *polyline);
        } else if (const auto* spline = std::get_if<Spline>(&geometry)) {
            pointsPath(cr_, splinePoints(*spline), spline->closed);
        } else if (const auto* point = std::get_if<Point>(&geometry)) {
            cairo_move_to(cr_, point->at.x(), point->at.y());
            cairo_close_path(cr_);
        }
    }

    // A ray or an xline, as far as the region it shows in reaches.
    void paintRay(const Ray& ray, const QRectF& region, const Affine& placement)
    {
        const double length = std::hypot(ray.direction.x(), ray.direction.y());
        if (length == 0) {
            return;
        }
        // Far enough in the entity's own units to cross the region wherever it starts.
        const QPointF from = placement.map(ray.through);
        const QPointF toward = placement.map(ray.through + ray.direction / length);
        const double unit = std::hypot(toward.x() - from.x(), toward.y() - from.y());
        const QPointF centre = region.center();
        const double reach = (std::hypot(from.x() - centre.x(), from.y() - centre.y()) +
                              std::hypot(region.width(), region.height())) /
                             (unit > 0 ? unit : 1);
        const QPointF step = ray.direction / length * reach;
        const QPointF start = ray.bothWays ? ray.through - step : ray.through;
        cairo_move_to(cr_, start.x(), start.y());
        cairo_line_to(cr_, ray.through.x() + step.x(), ray.through.y() + step.y());
    }

    // A polyline; one with widths is stroked a segment at a time, each as wide as its ends'
    // mean, in drawing units.
    void paintPolyline(const Polyline& polyline)
    {
        const auto& v = polyline.vertices;
        const bool wide = std::any_of(v.begin(), v.end(), [](const Polyline::Vertex& vertex) {
            return vertex.startWidth > 0 || vertex.endWidth > 0;
        });
        if (!wide) {
            polylinePath(cr_, polyline);
            return;
        }
        const double thin = cairo_get_line_width(cr_);
        const qsizetype segments = polyline.closed ? v.size() : v.size() - 1;
        for (qsizetype i = 0; i < segments; ++i) {
            const double width = (v[i].startWidth + v[i].endWidth) / 2;
            cairo_set_line_width(cr_, width > 0 ? width : thin);
            cairo_set_line_cap(cr_, width > 0 ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
            cairo_move_to(cr_, v[i].at.x(), v[i].at.y());
            segmentPath(cr_, polyline, i);
            cairo_stroke(cr_);
        }
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    }

    void paintQuad(const Quad& quad)
    {
        const auto& c = quad.corners;
        if (quad.filled) {
            pointsPath(cr_, c, true);
            cairo_fill_preserve(cr_);
            cairo_set_dash(cr_, nullptr, 0, 0);
            cairo_stroke(cr_);
            return;
        }
        for (qsizetype i = 0; i < c.size(); ++i) {
            if ((quad.hiddenEdges & (1 << i)) == 0) {
                const QPointF& to = c[(i + 1) % c.size()];
                cairo_move_to(cr_, c[i].x(), c[i].y());
                cairo_line_to(cr_, to.x(), to.y());
            }
        }
        cairo_stroke(cr_);
    }

    // A hatch: its loops filled, or its pattern lines drawn across them, inside out by the
    // even-odd rule.
    void paintHatch(const Hatch& hatch)
    {
        cairo_new_path(cr_);
        QRectF bounds;
        for (const Polyline& loop : hatch.loops) {
            polylinePath(cr_, loop);
            const QRectF here = boundsOfPoints(loop.vertices, [](const auto& v) { return v.at; });
            bounds = bounds.isNull() ? here : joined(bounds, here);
        }
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        if (hatch.solid || hatch.lines.isEmpty()) {
            cairo_fill(cr_);
            return;
        }
        cairo_clip(cr_);
        qint64 drawn = 0;
        const QPointF corners[] = {bounds.topLeft(), bounds.topRight(), bounds.bottomLeft(),
                                   bounds.bottomRight()};
        for (const HatchLine& family : hatch.lines) {
            const double angle = family.angleDegrees * M_PI / 180;
            const QPointF along(std::cos(angle), std::sin(angle));
            const QPointF across(-along.y(), along.x());
            const double spacing = family.offset.x() * across.x() + family.offset.y() * across.y();
            const double shift = family.offset.x() * along.x() + family.offset.y() * along.y();
            if (std::abs(spacing) < 1e-9) {
                continue;
            }
            double low = INFINITY, high = -INFINITY, first = INFINITY, last = -INFINITY;
            for (const QPointF& corner : corners) {
                const QPointF d = corner - family.base;
                const double k = (d.x() * across.x() + d.y() * across.y()) / spacing;
                low = std::min(low, k);
                high = std::max(high, k);
                const double t = d.x() * along.x() + d.y() * along.y();
                first = std::min(first, t);
                last = std::max(last, t);
            }
            if (high - low > kMaxHatchLines - drawn) {
                continue;  // too dense to draw line by line
            }
            for (double k = std::floor(low); k <= std::ceil(high); ++k, ++drawn) {
                // Line k starts at base + k offset; its dashes start there too.
                const QPointF origin = family.base + family.offset * k;
                const double from = first - k * shift - std::abs(k * shift) - 1;
                const double to = last - k * shift + std::abs(k * shift) + 1;
                setDashes(cr_, family.pattern, 1, from);
                cairo_move_to(cr_, origin.x() + along.x() * from, origin.y() + along.y() * from);
                cairo_line_to(cr_, origin.x() + along.x() * to, origin.y() + along.y() * to);
                cairo_stroke(cr_);
            }
        }
    }

    QString familyOf(const QString& style) const
    {
        return model_.styles.value(style.isEmpty() ? QStringLiteral("STANDARD") : style).family;
    }

    // Text is set upright at its point: y down again.
    void paintText(const Text& words)
    {
        const TextStyle style = model_.styles.value(words.style);
        TextSetting setting;
        setting.family = style.family;
        setting.capHeight = words.height;
        setting.widthFactor = words.widthFactor > 0 ? words.widthFactor : style.widthFactor;
        setting.obliqueDegrees =
            words.obliqueDegrees != 0 ? words.obliqueDegrees : style.obliqueDegrees;
        setting.horizontal = words.horizontal == 1 || words.horizontal == 4 ? 0.5
                             : words.horizontal == 2                        ? 1
                                                                            : 0;
        setting.vertical = words.horizontal == 4 ? TextSetting::Vertical::Middle
                           : words.vertical == 1 ? TextSetting::Vertical::Bottom
                           : words.vertical == 2 ? TextSetting::Vertical::Middle
                           : words.vertical == 3 ? TextSetting::Vertical::Top
                                                 : TextSetting::Vertical::Baseline;
        cairo_translate(cr_, words.at.x(), words.at.y());
        cairo_rotate(cr_, words.rotationDegrees * M_PI / 180);
        cairo_scale(cr_, 1, -1);
        text_.draw(words.words, setting);
    }

    void paintMText(const MText& words)
    {
        TextSetting setting;
        setting.family = familyOf(words.style);
        setting.capHeight = words.height;
        setting.wrapWidth = words.boxWidth;
        setting.lineSpacing = words.lineSpacing;
        setting.horizontal = ((words.attachment - 1) % 3) * 0.5;
        const int row = (words.attachment - 1) / 3;
        setting.vertical = row == 0   ? TextSetting::Vertical::Top
                           : row == 1 ? TextSetting::Vertical::Middle
                                      : TextSetting::Vertical::Bottom;
        setting.middleOfBox = true;
        setting.markup = true;
        cairo_translate(cr_, words.at.x(), words.at.y());
        cairo_rotate(cr_, words.rotationDegrees * M_PI / 180);
        cairo_scale(cr_, 1, -1);
        text_.draw(mtextMarkup(words.words, words.height), setting);
    }

    cairo_t* cr_;
    const Model& model_;
    TextPainter text_;
    qint64 budget_ = kMaxDrawnEntities;
    bool pending_ = false;  // outlines wait in the path for their stroke
    Look pen_;
};

}  // namespace

bool layerPrints(const Model& model, const QString& layer)
{
    if (layer.compare(QStringLiteral("Defpoints"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    const auto found = model.layers.find(layer);
    return found == model.layers.end() || (!found->off && !found->frozen && found->plots);
}

QRectF printedExtents(const Model& model, const QList<Entity>& entities)
{
    std::optional<QRectF> extents;
    qint64 budget = kMaxDrawnEntities;
    Walk walk(model, budget);
    walk.entities(entities, Look{}, Affine{},
                  [&](const Entity& entity, const Look&, const Affine& placement) {
                      const std::optional<QRectF> bounds = boundsOf(entity);
                      if (bounds) {
                          const QRectF placed = placement.map(*bounds);
                          extents = extents ? joined(*extents, placed) : placed;
                      }
                  });
    return extents.value_or(QRectF());
}

void paintDxfSheet(cairo_t* cr, const Model& model, const QString& layoutBlock, const DxfView& view)
{
    // Drawing units, y up, onto the sheet's millimetres, y down.
    cairo_save(cr);
    cairo_scale(cr, view.mmPerUnit, view.mmPerUnit);
    cairo_translate(cr, -view.region.left(), view.region.bottom());
    cairo_scale(cr, 1, -1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SheetPainter painter(cr, model);
    if (layoutBlock.isEmpty()) {
        painter.paint(model.modelSpace, view.region, 1, {}, nullptr, false);
    } else {
        const QList<Entity> none;
        const auto block = model.blocks.constFind(layoutBlock);
        const QList<Entity>& entities = block == model.blocks.cend() ? none : block->entities;
        painter.paint(entities, view.region, 1, {}, overallViewport(entities), true);
    }
    cairo_restore(cr);
}

const Entity* overallViewport(const QList<Entity>& layoutEntities)
{
    const Entity* first = nullptr;
    for (const Entity& entity : layoutEntities) {
        if (const auto* viewport = std::get_if<Viewport>(&entity.geometry)) {
            if (viewport->id == 1) {
                return &entity;
            }
            first = first == nullptr ? &entity : first;
        }
    }
    return first;
}

}  // namespace orvanta
