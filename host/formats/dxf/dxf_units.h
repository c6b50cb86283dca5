// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QRectF>

#include "formats/dxf/dxf_model.h"
#include "model/drawing.h"

namespace orvanta::dxf {

// Millimetres per unit of model space. The unit $INSUNITS names, where it names one the host
// knows; else the caller's choice for drawings that name none; else $MEASUREMENT's (0 inches,
// 1 millimetres); else the drawing's own evidence: limits of a standard paper size, inch or
// metric, that hold what prints decide by that paper; otherwise a drawing wider or taller than
// 44 units, the largest inch paper, is in millimetres and a smaller one in inches.
double modelMillimetresPerUnit(const Model& model, const QRectF& extents, UnnamedUnits choice);

}  // namespace orvanta::dxf
