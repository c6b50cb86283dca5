// SPDX-License-Identifier: Apache-2.0
#include "dxf_painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "output/affine.h"
#include "output/cairo_page.h"
#include "output/text_painter.h"

namespace orvanta {
namespace {

constexpr double kDefaultLineweightMm = 0.25;

struct Rgb {
    double r, g, b;
};

// The ACI colours on paper: the seven named ones, the two greys, and grey for the rest. 7 is
// black or white on screen and black on paper.
Rgb aciColour(int index)
{
    switch (index) {
        case 1:
            return {1, 0, 0};
        case 2:
            return {1, 1, 0};
        case 3:
            return {0, 1, 0};
        case 4:
            return {0, 1, 1};
        case 5:
            return {0, 0, 1};
        case 6:
            return {1, 0, 1};
        case 8:
            return {0.5, 0.5, 0.5};
        case 9:
            return {0.75, 0.75, 0.75};
        case 7:
        case 0:
            return {0, 0, 0};
        default:
            return {0.3, 0.3, 0.3};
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
        cairo_arc(cr, centre.x(), centre.y(), radius, start, end);
    } else {
        cairo_arc_negative(cr, centre.x(), centre.y(), radius, start, end);
    }
}

// The smallest rectangle holding both, however thin either is: QRectF's own union takes a
// rectangle without area for no rectangle at all.
QRectF joined(const QRectF& a, const QRectF& b)
{
    const double left = std::min(a.left(), b.left());
    const double top = std::min(a.top(), b.top());
    return QRectF(left, top, std::max(a.right(), b.right()) - left,
                  std::max(a.bottom(), b.bottom()) - top);
}

QRectF boundsOf(const dxf::Geometry& geometry)
{
    if (const auto* line = std::get_if<dxf::Line>(&geometry)) {
        return QRectF(line->from, line->to).normalized();
    }
    if (const auto* circle = std::get_if<dxf::Circle>(&geometry)) {
        return {circle->centre - QPointF(circle->radius, circle->radius),
                QSizeF(2 * circle->radius, 2 * circle->radius)};
    }
    if (const auto* arc = std::get_if<dxf::Arc>(&geometry)) {
        return {arc->centre - QPointF(arc->radius, arc->radius),
                QSizeF(2 * arc->radius, 2 * arc->radius)};
    }
    if (const auto* polyline = std::get_if<dxf::Polyline>(&geometry)) {
        std::optional<QRectF> bounds;
        for (const dxf::Polyline::Vertex& vertex : polyline->vertices) {
            const QRectF point(vertex.at, QSizeF(0, 0));
            bounds = bounds ? joined(*bounds, point) : point;
        }
        return bounds.value_or(QRectF());
    }
    if (const auto* text = std::get_if<dxf::Text>(&geometry)) {
        // About as wide as a sans face sets it; enough to keep the words on the sheet.
        return {text->at, QSizeF(0.6 * text->height * text->words.size(), text->height)};
    }
    return {};  // an insert's bounds are its block's, placed
}

// The placement of one copy of an insert's block: moved to the insertion point, turned, moved to
// its column and row, scaled, its base point first.
Affine copyPlacement(const dxf::Insert& insert, const dxf::Block& block, int column, int row)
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

// How deep blocks may nest, and how many entities one sheet may draw, blocks repeated included:
// a block that inserts itself, or arrays of arrays, end there.
constexpr int kMaxBlockDepth = 16;
constexpr qint64 kMaxDrawnEntities = 2000000;

// Walks the entities that print, through inserted blocks, with what each inherits: the layer
// of entities on layer 0, the colour of those by block, and where it is placed.
class Walk {
public:
    explicit Walk(const dxf::Model& model) : model_(model) {}

    template <typename Visit>
    void entities(const QList<dxf::Entity>& list, const QString& layer, int colour,
                  const Affine& placement, Visit&& visit)
    {
        for (const dxf::Entity& entity : list) {
            if (--budget_ < 0) {
                return;
            }
            const QString entityLayer =
                entity.layer == u"0" && !layer.isEmpty() ? layer : entity.layer;
            if (!layerPrints(model_, entityLayer)) {
                continue;
            }
            const int entityColour = entity.colour == 0 ? colour : entity.colour;
            const auto* insert = std::get_if<dxf::Insert>(&entity.geometry);
            if (insert == nullptr) {
                visit(entity, entityLayer, entityColour, placement);
                continue;
            }
            const auto block = model_.blocks.find(insert->block);
            if (block == model_.blocks.end() || blocks_.size() >= kMaxBlockDepth ||
                blocks_.contains(insert->block)) {
                continue;
            }
            blocks_.append(insert->block);
            for (int row = 0; row < std::min(insert->rows, 10000); ++row) {
                for (int column = 0; column < std::min(insert->columns, 10000); ++column) {
                    entities(block->entities, entityLayer, entityColour,
                             copyPlacement(*insert, *block, column, row).then(placement), visit);
                }
            }
            blocks_.removeLast();
        }
    }

private:
    const dxf::Model& model_;
    qint64 budget_ = kMaxDrawnEntities;
    QStringList blocks_;  // being walked, to stop a block inside itself
};

}  // namespace

bool layerPrints(const dxf::Model& model, const QString& layer)
{
    if (layer.compare(QStringLiteral("Defpoints"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    const auto found = model.layers.find(layer);
    return found == model.layers.end() || (!found->off && !found->frozen && found->plots);
}

QRectF printedExtents(const dxf::Model& model)
{
    std::optional<QRectF> extents;
    Walk walk(model);
    walk.entities(model.modelSpace, QString(), 7, Affine{},
                  [&](const dxf::Entity& entity, const QString&, int, const Affine& placement) {
                      const QRectF bounds = placement.map(boundsOf(entity.geometry));
                      extents = extents ? joined(*extents, bounds) : bounds;
                  });
    return extents.value_or(QRectF());
}

namespace {

// Draws one entity in its drawing units (y up) in the colour it resolved to.
void paintEntity(cairo_t* cr, TextPainter& text, const dxf::Entity& entity, int colour)
{
    const Rgb rgb = aciColour(colour);
    cairo_set_source_rgb(cr, rgb.r, rgb.g, rgb.b);
    const double weight = entity.lineweightMm > 0 ? entity.lineweightMm : kDefaultLineweightMm;
    cairo_set_line_width(cr, paperLineWidth(cr, weight));
    if (const auto* line = std::get_if<dxf::Line>(&entity.geometry)) {
        cairo_move_to(cr, line->from.x(), line->from.y());
        cairo_line_to(cr, line->to.x(), line->to.y());
    } else if (const auto* circle = std::get_if<dxf::Circle>(&entity.geometry)) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, circle->centre.x(), circle->centre.y(), circle->radius, 0, 2 * M_PI);
    } else if (const auto* arc = std::get_if<dxf::Arc>(&entity.geometry)) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, arc->centre.x(), arc->centre.y(), arc->radius, arc->startDegrees * M_PI / 180,
                  arc->endDegrees * M_PI / 180);
    } else if (const auto* polyline = std::get_if<dxf::Polyline>(&entity.geometry)) {
        const auto& v = polyline->vertices;
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (i == 0) {
                cairo_move_to(cr, v[i].at.x(), v[i].at.y());
            }
            const qsizetype next = i + 1 < v.size() ? i + 1 : (polyline->closed ? 0 : -1);
            if (next < 0 || (next == 0 && v.size() < 2)) {
                break;
            }
            if (v[i].bulge != 0) {
                bulgeArc(cr, v[i].at, v[next].at, v[i].bulge);
            } else {
                cairo_line_to(cr, v[next].at.x(), v[next].at.y());
            }
        }
    } else if (const auto* words = std::get_if<dxf::Text>(&entity.geometry)) {
        // Text is set upright: y down again, at its baseline.
        cairo_translate(cr, words->at.x(), words->at.y());
        cairo_scale(cr, 1, -1);
        qsizetype line = 0;
        for (const QString& row : words->words.split(u'\n')) {
            text.draw(0, line++ * words->height * 1.5, row, words->height, false,
                      words->rotationDegrees);
        }
        return;
    }
    cairo_stroke(cr);
}

}  // namespace

void paintDxfModel(cairo_t* cr, const dxf::Model& model, const DxfView& view)
{
    // Drawing units, y up, onto the sheet's millimetres, y down.
    cairo_save(cr);
    cairo_scale(cr, view.mmPerUnit, view.mmPerUnit);
    cairo_translate(cr, -view.region.left(), view.region.bottom());
    cairo_scale(cr, 1, -1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    TextPainter text(cr);
    Walk walk(model);
    walk.entities(model.modelSpace, QString(), 7, Affine{},
                  [&](const dxf::Entity& entity, const QString& layerName, int colourIndex,
                      const Affine& placement) {
                      if (!placement.map(boundsOf(entity.geometry))
                               .adjusted(-1, -1, 1, 1)
                               .intersects(view.region)) {
                          return;
                      }
                      cairo_save(cr);
                      const cairo_matrix_t matrix{placement.a, placement.b, placement.c,
                                                  placement.d, placement.e, placement.f};
                      cairo_transform(cr, &matrix);
                      const auto layer = model.layers.find(layerName);
                      const int colour = colourIndex == 256
                                             ? (layer == model.layers.end() ? 7 : layer->colour)
                                             : colourIndex;
                      paintEntity(cr, text, entity, colour);
                      cairo_restore(cr);
                  });
    cairo_restore(cr);
}

}  // namespace orvanta
