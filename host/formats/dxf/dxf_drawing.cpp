// SPDX-License-Identifier: Apache-2.0
#include "dxf_drawing.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>

#include <memory>

#include "formats/dxf/dxf_painter.h"
#include "formats/dxf/dxf_reader.h"
#include "formats/dxf/dxf_units.h"
#include "formats/files_beneath.h"

namespace orvanta {
namespace {

// Model space holding this many entities makes a page that writes much.
constexpr qsizetype kManyEntities = 10000;

class DxfArtwork : public SheetArtwork {
public:
    DxfArtwork(std::shared_ptr<const dxf::Model> model, QString layoutBlock, DxfView view)
        : model_(std::move(model)), layoutBlock_(std::move(layoutBlock)), view_(view)
    {}

    bool draw(cairo_t* cr, QString* why, QStringList* warnings) const override
    {
        return paintDxfSheet(cr, *model_, layoutBlock_, view_, why, warnings);
    }
    bool drawsMuch() const override { return model_->modelSpace.size() >= kManyEntities; }

private:
    std::shared_ptr<const dxf::Model> model_;
    QString layoutBlock_;
    DxfView view_;
};

// What the pictures of one drawing may hold in all.
constexpr qint64 kMaxPictureBytes = 256 * 1024 * 1024;

// Reads the pictures the drawing's images show from its folder or below: a name relative to
// the drawing there, an absolute one within its folder there, and any other by its file name
// alone in the drawing's folder, as a set of drawings and pictures moved together is found.
void readPictures(dxf::Model& model, const QString& drawingPath)
{
    const QString folder = QFileInfo(drawingPath).canonicalPath();
    const UniqueFd folderFd(
        ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.isEmpty() || !folderFd.isOpen()) {
        return;
    }
    qint64 total = 0;
    for (auto it = model.pictureNames.cbegin(); it != model.pictureNames.cend(); ++it) {
        QString written = it.value();
        written.replace(u'\\', u'/');
        const bool foreign = written.size() > 1 && written[1] == u':';  // C:/...
        QString beneath = foreign ? QString() : pathBeneath(folder, written);
        if (beneath.isEmpty()) {
            beneath = written.section(u'/', -1);
        }
        const std::optional<QByteArray> bytes =
            beneath.isEmpty() ? std::nullopt
                              : readBeneath(folderFd.get(), beneath, kMaxPictureBytes - total);
        if (bytes) {
            total += bytes->size();
            model.pictures.insert(it.key(), *bytes);
        }
    }
}

// A region with area: what prints with a margin when it lies on one line, else a blank sheet.
QRectF withArea(QRectF region)
{
    if (region.width() > 0 && region.height() > 0) {
        return region;
    }
    return region.isNull() ? QRectF(0, 0, 297, 210) : region.adjusted(-5, -5, 5, 5);
}

// Lines on the extents print whole, as a CAD program's extents plot keeps them: a sheet sized to
// what it holds keeps this much paper around it, in millimetres, more than a page's unprintable
// edge and half the widest line. Extents that are a standard paper size are a sheet of that
// paper drawn to its edge, and keep its size.
constexpr double kExtentsMarginMm = 5;

QRectF withMargin(const QRectF& extents, double mmPerUnit)
{
    if (sheetSizeCode(extents.size() * mmPerUnit) != SheetSizeCode::Other) {
        return extents;
    }
    const double margin = kExtentsMarginMm / mmPerUnit;
    return extents.adjusted(-margin, -margin, margin, margin);
}

Sheet sheetOf(const std::shared_ptr<const dxf::Model>& model, const QString& name,
              const QString& layoutBlock, const DxfView& view)
{
    Sheet sheet;
    sheet.name = name;
    sheet.sizeMm = view.region.size() * view.mmPerUnit;
    sheet.sizeCode = sheetSizeCode(sheet.sizeMm);
    sheet.artwork = std::make_shared<DxfArtwork>(model, layoutBlock, view);
    return sheet;
}

// What a layout's sheet shows of its paper space: the paper, turned by the plot rotation, with
// paper space's origin at the printable area's corner moved by the plot origin; without paper,
// its limits; without those, what it holds.
DxfView layoutView(const dxf::Model& model, const dxf::Layout& layout,
                   const QList<dxf::Entity>& entities)
{
    const double unit = layout.unitMm > 0 ? layout.unitMm : 1;
    if (layout.paperMm.width() > 0 && layout.paperMm.height() > 0) {
        const QSizeF paper =
            layout.rotation % 2 == 1 ? layout.paperMm.transposed() : layout.paperMm;
        const QPointF origin(layout.marginLeftMm + layout.originMm.x(),
                             layout.marginBottomMm + layout.originMm.y());
        return {QRectF(-origin / unit, paper / unit), unit};
    }
    if (layout.limits) {
        return {*layout.limits, unit};
    }
    return {withMargin(withArea(printedExtents(model, entities)), unit), unit};
}

}  // namespace

DrawingLoad loadDxfDrawing(const QByteArray& bytes, const QString& drawingPath, UnnamedUnits units)
{
    dxf::Reading reading = dxf::read(bytes);
    if (!reading.model) {
        return DrawingLoad::failed(reading.error);
    }
    if (!drawingPath.isEmpty()) {
        readPictures(*reading.model, drawingPath);
    }
    auto model = std::make_shared<const dxf::Model>(std::move(*reading.model));
    Drawing drawing;
    // A caller walks the sheets by name: two layouts of one name are told apart as a reader
    // tells them, by a number after the name.
    QSet<QString> names;
    const auto distinct = [&names](const QString& name) {
        QString unique = name;
        for (int n = 2; names.contains(unique); ++n) {
            unique = QStringLiteral("%1 (%2)").arg(name).arg(n);
        }
        names.insert(unique);
        return unique;
    };
    for (const dxf::Layout& layout : model->layouts) {
        const auto block = model->blocks.constFind(layout.block);
        if (block == model->blocks.cend()) {
            continue;
        }
        const dxf::Entity* overall = overallViewport(block->entities);
        if (block->entities.size() - (overall != nullptr ? 1 : 0) < 1) {
            continue;  // an empty layout: nothing to print
        }
        if (layout.block == dxf::kActivePaperSpace) {
            drawing.currentSheet = static_cast<int>(drawing.sheets.size());
        }
        drawing.sheets.append(sheetOf(model, distinct(layout.name), layout.block,
                                      layoutView(*model, layout, block->entities)));
    }
    if (drawing.sheets.isEmpty()) {
        const QRectF extents = printedExtents(*model, model->modelSpace);
        // The limits are the sheet where the drawing is drawn on them; a symbol in a corner of
        // a template's limits prints as the symbol.
        const bool onLimits = model->limits && model->limits->contains(extents) &&
                              (extents.width() >= 0.5 * model->limits->width() ||
                               extents.height() >= 0.5 * model->limits->height());
        const double mmPerUnit = dxf::modelMillimetresPerUnit(*model, extents, units);
        const QRectF region = onLimits ? *model->limits : withMargin(withArea(extents), mmPerUnit);
        drawing.sheets.append(
            sheetOf(model, QStringLiteral("Model"), QString(), {region, mmPerUnit}));
    }
    return {std::move(drawing), {}};
}

namespace {

DrawingLoad readDxf(const DrawingFile& file)
{
    const std::optional<QByteArray> bytes = file.readWhole(dxf::kMaxFileBytes);
    return bytes ? loadDxfDrawing(*bytes, file.path(), file.unnamedUnits())
                 : DrawingLoad::failed(fileTooLarge(dxf::kMaxFileBytes));
}

}  // namespace

const DrawingFormat kDxfFormat{dxf::looksLikeDxf, readDxf};

}  // namespace orvanta
