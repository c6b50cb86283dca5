#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <variant>

// A drawing as the stand-in host reads it from its JSON file. Coordinates are sheet millimetres
// from the sheet's top-left corner, y growing downwards.

namespace orvanta {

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

struct Sheet {
    QString name;
    int paperSize = 1;
    QSizeF sizeMm;
    QList<DrawingItem> items;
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
};

inline constexpr qint64 kMaxDrawingFileBytes = 16 * 1024 * 1024;

DrawingLoad loadDrawing(const QString& path);
DrawingLoad parseDrawing(const QByteArray& json);

// Default size of a sheet of this paper-size code, in millimetres.
QSizeF defaultSheetSize(int paperSize);

}  // namespace orvanta
