// SPDX-License-Identifier: Apache-2.0
#include "dxf_paths.h"

#include "formats/dxf/dxf_angles.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "formats/dxf/dxf_curves.h"

namespace orvanta {

using namespace dxf;

// An arc, anticlockwise from start to end (or clockwise when negative), in the context's user
// space. cairo follows an arc in pieces that stay within a fraction of a point of it, so an arc
// hundreds of metres across on paper (a vast circle seen through a close view) would cost
// millions of pieces; such arcs are followed in at most 2,048 straight pieces a turn instead,
// which stray from the arc only where it lies far off the paper.
void arcPath(cairo_t* cr, double cx, double cy, double radius, double start, double end,
             bool negative)
{
    constexpr double kLargestCurvedRadiusPt = 1e5;
    double dx = radius, dy = 0, ex = 0, ey = radius;
    cairo_user_to_device_distance(cr, &dx, &dy);
    cairo_user_to_device_distance(cr, &ex, &ey);
    const double sweep =
        negative ? anticlockwiseSweep(end, start, false) : anticlockwiseSweep(start, end, false);
    if (!(std::max(std::hypot(dx, dy), std::hypot(ex, ey)) > kLargestCurvedRadiusPt)) {
        if (negative) {
            cairo_arc_negative(cr, cx, cy, radius, start, start - sweep);
        } else {
            cairo_arc(cr, cx, cy, radius, start, start + sweep);
        }
        return;
    }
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

namespace {

// A polyline's bulged segment as an arc, y up.
void bulgeArcPath(cairo_t* cr, const QPointF& from, const QPointF& to, double bulge)
{
    const std::optional<BulgeArc> arc = bulgeArc(from, to, bulge);
    if (arc) {
        arcPath(cr, arc->centre.x(), arc->centre.y(), arc->radius, arc->start, arc->end,
                arc->clockwise);
    }
}

}  // namespace

// One segment of a polyline, from vertex i to the next.
void segmentPath(cairo_t* cr, const Polyline& polyline, qsizetype i)
{
    const auto& v = polyline.vertices;
    const qsizetype next = (i + 1) % v.size();
    if (v[i].bulge != 0) {
        bulgeArcPath(cr, v[i].at, v[next].at, v[i].bulge);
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
    const QPointF& major = ellipse.majorAxis;
    const QPointF& minor = ellipse.minorAxis;
    const double widest =
        std::max(std::hypot(major.x(), major.y()), std::hypot(minor.x(), minor.y()));
    if (!(widest > 0)) {
        return;
    }
    const double end = ellipse.startParameter +
                       anticlockwiseSweep(ellipse.startParameter, ellipse.endParameter, true);
    // Seen edge-on, the ellipse is the line its points run along, which cairo cannot stretch a
    // circle into.
    if (std::abs(major.x() * minor.y() - major.y() * minor.x()) < 1e-9 * widest * widest) {
        const QList<QPointF> points =
            ellipsePoints(ellipse.centre, major, minor, ellipse.startParameter, end);
        cairo_move_to(cr, points.front().x(), points.front().y());
        for (const QPointF& point : points) {
            cairo_line_to(cr, point.x(), point.y());
        }
        return;
    }
    // The unit circle mapped onto the axes; the stroke's width is set outside the map.
    cairo_save(cr);
    cairo_matrix_t axes;
    cairo_matrix_init(&axes, major.x(), major.y(), minor.x(), minor.y(), ellipse.centre.x(),
                      ellipse.centre.y());
    cairo_transform(cr, &axes);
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

}  // namespace orvanta
