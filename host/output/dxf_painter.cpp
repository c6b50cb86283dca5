// SPDX-License-Identifier: Apache-2.0
#include "dxf_painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <optional>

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
    const auto& text = std::get<dxf::Text>(geometry);
    // About as wide as a sans face sets it; enough to keep the words on the sheet.
    return {text.at, QSizeF(0.6 * text.height * text.words.size(), text.height)};
}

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
    for (const dxf::Entity& entity : model.modelSpace) {
        if (layerPrints(model, entity.layer)) {
            const QRectF bounds = boundsOf(entity.geometry);
            extents = extents ? joined(*extents, bounds) : bounds;
        }
    }
    return extents.value_or(QRectF());
}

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
    for (const dxf::Entity& entity : model.modelSpace) {
        if (!layerPrints(model, entity.layer) ||
            !boundsOf(entity.geometry).adjusted(-1, -1, 1, 1).intersects(view.region)) {
            continue;
        }
        const auto layer = model.layers.find(entity.layer);
        const int colour = entity.colour == 256 ? (layer == model.layers.end() ? 7 : layer->colour)
                                                : entity.colour;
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
            cairo_arc(cr, arc->centre.x(), arc->centre.y(), arc->radius,
                      arc->startDegrees * M_PI / 180, arc->endDegrees * M_PI / 180);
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
            cairo_save(cr);
            cairo_translate(cr, words->at.x(), words->at.y());
            cairo_scale(cr, 1, -1);
            qsizetype line = 0;
            for (const QString& row : words->words.split(u'\n')) {
                text.draw(0, line++ * words->height * 1.5, row, words->height, false,
                          words->rotationDegrees);
            }
            cairo_restore(cr);
            continue;
        }
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

}  // namespace orvanta
