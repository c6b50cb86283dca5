// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QRectF>

#include "drawings/dxf_reader.h"

typedef struct _cairo cairo_t;

namespace orvanta {

// How a DXF model lands on a sheet: the region of the drawing, in drawing units, that the sheet
// shows, and the millimetres one unit is.
struct DxfView {
    QRectF region;  // y up, as DXF counts
    double mmPerUnit = 1.0;
};

// Whether an entity on this layer prints: not on a layer that is off, frozen, not for plotting,
// or named Defpoints.
bool layerPrints(const dxf::Model& model, const QString& layer);

// The extents of what prints, in drawing units; a null rectangle when nothing does.
QRectF printedExtents(const dxf::Model& model);

// Draws the printing entities of model space onto the sheet, in its millimetres (y down): colours
// by ACI (7 prints black), line weights in millimetres on paper (0.25 by default), text laid out
// with pango.
void paintDxfModel(cairo_t* cr, const dxf::Model& model, const DxfView& view);

}  // namespace orvanta
