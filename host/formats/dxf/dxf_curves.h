// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

#include "formats/dxf/dxf_model.h"

// Curves of a DXF drawing followed as short straight pieces, for a hatch's boundary and a
// spline's path.

namespace orvanta::dxf {

// The minor axis of an ellipse in the drawing's plane: the major one turned anticlockwise and
// shortened by the ratio.
inline QPointF minorAxisOf(const QPointF& majorAxis, double ratio)
{
    return QPointF(-majorAxis.y() * ratio, majorAxis.x() * ratio);
}

// Points along an ellipse's arc from one parameter to the next, anticlockwise (the point of a
// parameter t is centre + cos t major + sin t minor).
QList<QPointF> ellipsePoints(const QPointF& centre, const QPointF& majorAxis,
                             const QPointF& minorAxis, double startParameter, double endParameter);

// Points along a spline: its B-spline (rational where it has weights) through its control
// points, or a smooth curve through its fit points when it has no control points. At most
// kMaxCurvePoints.
QList<QPointF> splinePoints(const Spline& spline);

inline constexpr qsizetype kMaxCurvePoints = 20000;

// A polyline's bulged segment as the arc it is: anticlockwise from start to end (radians) for a
// positive bulge, clockwise for a negative one.
struct BulgeArc {
    QPointF centre;
    double radius = 0;
    double start = 0;
    double end = 0;
    bool clockwise = false;
};
// Nothing for a segment of no length.
std::optional<BulgeArc> bulgeArc(const QPointF& from, const QPointF& to, double bulge);

// The rectangle an arc of a bulged segment passes through, its ends and the outermost points of
// its circle that it reaches.
QRectF bulgeBounds(const QPointF& from, const QPointF& to, double bulge);
// The bounds of an elliptical arc from one parameter anticlockwise to the other (radians; a
// circular arc is one whose axes are its radius): its ends and the turning points it passes.
QRectF ellipseArcBounds(const QPointF& centre, const QPointF& majorAxis, const QPointF& minorAxis,
                        double startParameter, double endParameter, bool sameIsWholeTurn);

}  // namespace orvanta::dxf
