// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <variant>

// A DXF drawing as its reader finds it: a plain model in drawing units, apart from any drawing of
// it. This first reading takes ASCII DXF, the layer table and the entities of model space.

namespace orvanta::dxf {

inline constexpr qint64 kMaxFileBytes = qint64(256) << 20;
inline constexpr qsizetype kMaxEntities = 2000000;

struct Layer {
    QString name;
    int colour = 7;  // ACI
    bool off = false;
    bool frozen = false;
    bool plots = true;
};

struct Line {
    QPointF from;
    QPointF to;
};
struct Circle {
    QPointF centre;
    double radius = 0;
};
struct Arc {
    QPointF centre;
    double radius = 0;
    double startDegrees = 0;
    double endDegrees = 360;
};
struct Polyline {
    struct Vertex {
        QPointF at;
        double bulge = 0;  // tan of a quarter of the arc's angle to the next vertex
    };
    QList<Vertex> vertices;
    bool closed = false;
};
struct Text {
    QPointF at;  // baseline start
    double height = 2.5;
    double rotationDegrees = 0;
    QString words;
};
// A block placed: scaled, turned anticlockwise, and repeated in columns and rows.
struct Insert {
    QString block;
    QPointF at;
    double scaleX = 1;
    double scaleY = 1;
    double rotationDegrees = 0;
    int columns = 1;
    int rows = 1;
    double columnSpacing = 0;
    double rowSpacing = 0;
};
using Geometry = std::variant<Line, Circle, Arc, Polyline, Text, Insert>;

struct Entity {
    QString layer = QStringLiteral("0");
    int colour = 256;          // ACI; 256 by layer, 0 by block
    double lineweightMm = -1;  // negative: by layer or the default
    Geometry geometry;
};

struct Block {
    QString name;
    QPointF base;
    QList<Entity> entities;
};

struct Model {
    QString version;               // $ACADVER
    int insertionUnits = 0;        // $INSUNITS
    std::optional<QRectF> limits;  // $LIMMIN to $LIMMAX, when set
    QHash<QString, Layer> layers;
    QList<Entity> modelSpace;
    QHash<QString, Block> blocks;
    int skippedEntities = 0;  // of kinds not read yet
};

struct Reading {
    std::optional<Model> model;
    QString error;
};

// Whether the bytes begin as a DXF file does: group code 0 and SECTION, comments allowed.
bool looksLikeDxf(QByteArrayView head);

// Reads an ASCII DXF file. A file that is damaged says where: "the DXF file is damaged near
// line 812: ...".
Reading read(const QByteArray& bytes);

}  // namespace orvanta::dxf
