// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

#include "model/sheet_size_codes.h"
#include "model/unnamed_units.h"

typedef struct _cairo cairo_t;

// A drawing as the stand-in host reads it: from its own JSON file, or imported from a PDF (one
// sheet per page) or an SVG file (one sheet). Coordinates are sheet millimetres from the sheet's
// top-left corner, y growing downwards.

namespace orvanta {

struct PageFrame;

struct LineItem {
    QPointF from;
    QPointF to;
};
struct RectItem {
    QRectF rect;
};
struct CircleItem {
    QPointF centre;
    double radius = 0.0;
};
struct TextItem {
    QPointF position;  // baseline start
    QString words;
};
using DrawingItem = std::variant<LineItem, RectItem, CircleItem, TextItem>;

// The picture of an imported sheet, printed in place of the host's frame, title block and
// items: such a sheet carries its own. Sources are read only when the sheet is printed. Most
// artwork is drawn with cairo; a PDF page is placed as it is instead, and writes its page itself.
class SheetArtwork {
public:
    virtual ~SheetArtwork() = default;
    // Draws the sheet in its millimetres. False, with the reason, when it cannot be drawn;
    // what it could not draw, or a sheet that shows nothing, is added to warnings.
    virtual bool draw(cairo_t* cr, QString* why, QStringList* warnings) const = 0;
    // Whether the sheet is placed, as writePage places it, rather than drawn.
    virtual bool isPlaced() const { return false; }
    // Whether drawing it writes much: its page's plain strokes are written beside cairo and its
    // streams compressed once cairo is done with them, which costs less than cairo's own work on
    // a large page and more on a small one.
    virtual bool drawsMuch() const { return false; }
    // For placed artwork: the one-page PDF that shows the sheet where the frame places it; a
    // sheet that shows nothing is added to warnings.
    virtual bool writePage(const PageFrame& frame, QByteArray* pdf, QString* why,
                           QStringList* warnings) const;
};

struct Sheet {
    QString name;
    SheetSizeCode sizeCode = SheetSizeCode::AnsiAPortrait;
    QSizeF sizeMm;
    QList<DrawingItem> items;
    std::shared_ptr<const SheetArtwork> artwork;  // set for imported sheets only
};

struct Drawing {
    int type = 3;
    int currentSheet = 0;
    int loadErrors = 0;
    QList<Sheet> sheets;
};

// The reading of a drawing file: the drawing, or why it could not be read.
struct DrawingLoad {
    std::optional<Drawing> drawing;
    QString error;

    static DrawingLoad failed(const QString& why) { return {std::nullopt, why}; }
};

}  // namespace orvanta
