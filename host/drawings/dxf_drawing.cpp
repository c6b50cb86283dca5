// SPDX-License-Identifier: Apache-2.0
#include "dxf_drawing.h"

#include <memory>

#include "drawings/dxf_reader.h"
#include "output/dxf_painter.h"

namespace orvanta {
namespace {

// Millimetres per drawing unit by $INSUNITS; unitless and unknown units count as millimetres.
double millimetresPerUnit(int units)
{
    switch (units) {
        case 1:
            return 25.4;  // inches
        case 2:
            return 304.8;  // feet
        case 5:
            return 10.0;  // centimetres
        case 6:
            return 1000.0;  // metres
        default:
            return 1.0;
    }
}

class DxfModelArtwork : public SheetArtwork {
public:
    DxfModelArtwork(std::shared_ptr<const dxf::Model> model, DxfView view)
        : model_(std::move(model)), view_(view)
    {}

    bool draw(cairo_t* cr, QString*) const override
    {
        paintDxfModel(cr, *model_, view_);
        return true;
    }

private:
    std::shared_ptr<const dxf::Model> model_;
    DxfView view_;
};

}  // namespace

DrawingLoad loadDxfDrawing(const QByteArray& bytes)
{
    dxf::Reading reading = dxf::read(bytes);
    if (!reading.model) {
        return DrawingLoad::failed(reading.error);
    }
    auto model = std::make_shared<const dxf::Model>(std::move(*reading.model));
    const QRectF extents = printedExtents(*model);
    QRectF region = model->limits && model->limits->contains(extents) ? *model->limits : extents;
    if (!(region.width() > 0) || !(region.height() > 0)) {
        // Nothing prints, or all of it on one line: a margin around it, or a blank sheet.
        region = region.isNull() ? QRectF(0, 0, 297, 210) : region.adjusted(-5, -5, 5, 5);
    }
    const DxfView view{region, millimetresPerUnit(model->insertionUnits)};
    Sheet sheet;
    sheet.name = QStringLiteral("Model");
    sheet.sizeMm = region.size() * view.mmPerUnit;
    sheet.sizeCode = sheetSizeCode(sheet.sizeMm);
    sheet.artwork = std::make_shared<DxfModelArtwork>(model, view);
    Drawing drawing;
    drawing.sheets.append(std::move(sheet));
    return {std::move(drawing), {}};
}

}  // namespace orvanta
