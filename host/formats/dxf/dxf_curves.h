// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QList>
#include <QPointF>

#include "formats/dxf/dxf_model.h"

// Curves of a DXF drawing followed as short straight pieces, for a hatch's boundary and a
// spline's path.

namespace orvanta::dxf {

// Points along an ellipse's arc from one parameter to the next, anticlockwise.
QList<QPointF> ellipsePoints(const QPointF& centre, const QPointF& majorAxis, double ratio,
                             double startParameter, double endParameter);

// Points along a spline: its B-spline (rational where it has weights) through its control
// points, or a smooth curve through its fit points when it has no control points. At most
// kMaxCurvePoints.
QList<QPointF> splinePoints(const Spline& spline);

inline constexpr qsizetype kMaxCurvePoints = 20000;

}  // namespace orvanta::dxf
