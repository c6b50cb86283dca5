// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QRectF>

#include "formats/dxf/dxf_model.h"

typedef struct _cairo cairo_t;

namespace orvanta {

// How a DXF sheet lands on paper: the region of model space or of a layout's paper space, in its
// units, that the sheet shows, and the millimetres one unit is.
struct DxfView {
    QRectF region;  // y up, as DXF counts
    double mmPerUnit = 1.0;
};

// The extents of what prints of these entities, in drawing units; a null rectangle when nothing
// does.
QRectF printedExtents(const dxf::Model& model, const QList<dxf::Entity>& entities);

// A layout's own overall viewport, which shows the sheet on screen and draws nothing on paper:
// the viewport numbered 1, else its first.
const dxf::Entity* overallViewport(const QList<dxf::Entity>& layoutEntities);

// Draws a sheet in its millimetres (y down): model space when layoutBlock is empty, else that
// layout's paper space with model space seen through each of its viewports. Colours by index
// (7 prints black) or value, line weights in millimetres on paper (0.25 by default), linetypes
// as dashes, text laid out with pango. False with the reason when the sheet holds more than a
// page may.
// Entities of kinds the host does not draw, and a sheet on which nothing could be drawn, are
// told in warnings, when given.
bool paintDxfSheet(cairo_t* cr, const dxf::Model& model, const QString& layoutBlock,
                   const DxfView& view, QString* why, QStringList* warnings = nullptr);

}  // namespace orvanta
