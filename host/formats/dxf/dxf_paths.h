// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QList>
#include <QPointF>

#include "formats/dxf/dxf_model.h"

typedef struct _cairo cairo_t;

// The paths of a DXF drawing's lines and curves, added to a cairo context's current path in its
// user space, y up.

namespace orvanta {

// An arc, anticlockwise from start to end (or clockwise when negative); one hundreds of metres
// across on paper in straight pieces.
void arcPath(cairo_t* cr, double cx, double cy, double radius, double start, double end,
             bool negative = false);

// A polyline's path, and one of its segments: from vertex i to the next, straight or bulged.
void polylinePath(cairo_t* cr, const dxf::Polyline& polyline);
void segmentPath(cairo_t* cr, const dxf::Polyline& polyline, qsizetype i);

// Straight pieces through the points.
void pointsPath(cairo_t* cr, const QList<QPointF>& points, bool closed);

void ellipsePath(cairo_t* cr, const dxf::Ellipse& ellipse);

// The outline an entity gives a viewport's clipping boundary: a closed polyline, a circle, an
// ellipse or a spline.
void outlinePath(cairo_t* cr, const dxf::Geometry& geometry);

}  // namespace orvanta
