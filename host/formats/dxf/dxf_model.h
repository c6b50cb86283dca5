// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

#include "formats/dxf/dxf_space.h"
#include "render/affine.h"

// A DXF drawing as its reader finds it: a plain model in drawing units, y up, apart from any
// drawing of it. Points are in the entity's own plane; an entity whose plane looks from below
// (extrusion Z negative) is marked mirrored, and the painter turns it over; one in a plane tilted
// otherwise names its map onto the drawing's among the model's planes.

namespace orvanta::dxf {

struct Layer {
    QString name;
    int colour = 7;  // ACI
    std::optional<quint32> trueColour;
    QString linetype;
    double lineweightMm = -1;  // negative: the default
    bool off = false;
    bool frozen = false;
    bool plots = true;
};

// A linetype's pattern in drawing units: a dash for a positive length, a gap for a negative one,
// a dot for zero.
struct Linetype {
    QList<double> pattern;
};

// A text style: the font family it names, a sans face for shape fonts.
struct TextStyle {
    QString family;
    double widthFactor = 1;
    double obliqueDegrees = 0;
};

struct Line {
    QPointF from;
    QPointF to;
};
// A line through a point; a ray runs one way from it, an xline both ways.
struct Ray {
    QPointF through;
    QPointF direction;
    bool bothWays = false;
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
// An ellipse, or an arc of one between two parameters (radians, 0 to 2 pi for the whole).
struct Ellipse {
    QPointF centre;
    QPointF majorAxis;  // from the centre to the end of the major axis
    double ratio = 1;   // minor to major
    double startParameter = 0;
    double endParameter = 2 * 3.14159265358979323846;
    // Seen from above: where the parameter's quarter turn points. In the drawing's plane the
    // major axis turned anticlockwise and shortened by the ratio; in a tilted plane the
    // projection of the plane's own minor axis.
    QPointF minorAxis;
};
struct Polyline {
    struct Vertex {
        QPointF at;
        double bulge = 0;  // tan of a quarter of the arc's angle to the next vertex
        double startWidth = 0;
        double endWidth = 0;
    };
    QList<Vertex> vertices;
    bool closed = false;
    bool arrow = false;    // a leader's arrowhead at its first vertex
    double arrowSize = 0;  // as its dimension style sets it; 0: the header's
};
struct Spline {
    int degree = 3;
    QList<QPointF> controlPoints;
    QList<double> knots;
    QList<double> weights;  // empty: all 1
    QList<QPointF> fitPoints;
    bool closed = false;
};
struct Point {
    QPointF at;
};
// A filled triangle or quadrilateral (SOLID, TRACE), or the edges of a face (3DFACE), its
// corners in drawing order.
struct Quad {
    QList<QPointF> corners;
    bool filled = true;
    int hiddenEdges = 0;  // a bit an edge, for faces
    bool mask = false;    // a wipeout: filled with the paper, hiding what was drawn before it
};
struct HatchLine {
    double angleDegrees = 0;
    QPointF base;
    QPointF offset;         // from one line of the family to the next
    QList<double> pattern;  // as a linetype's; empty: continuous
};
// A hatch: its boundary loops, filled or crossed by pattern lines. Arcs of the boundary are
// bulges; elliptic and spline edges are already followed as short straight pieces.
struct Hatch {
    QList<Polyline> loops;
    bool solid = false;
    QList<HatchLine> lines;
};
// Where TEXT's words turn underline, overline and strike through on or off.
inline constexpr QChar kUnderlineToggle(0xE000);
inline constexpr QChar kOverlineToggle(0xE001);
inline constexpr QChar kStrikeToggle(0xE002);

struct Text {
    QPointF at;  // baseline start, or the alignment point when aligned
    double height = 2.5;
    double rotationDegrees = 0;
    double widthFactor = 0;  // 0: the style's
    double obliqueDegrees = 0;
    int horizontal = 0;       // 0 left, 1 centre, 2 right, 3 aligned, 4 middle, 5 fit
    int vertical = 0;         // 0 baseline, 1 bottom, 2 middle, 3 top
    double span = 0;          // aligned and fitted text: from its first point to its second
    bool backward = false;    // mirrored along its baseline
    bool upsideDown = false;  // mirrored across its baseline
    QString style;            // upper case
    QString words;            // with the toggles of its lines
};
// Multiline text: its words keep their inline codes, which the painter applies.
struct MText {
    QPointF at;
    double height = 2.5;
    double rotationDegrees = 0;
    double boxWidth = 0;  // 0: no wrapping
    int attachment = 1;   // 1 top left ... 9 bottom right
    double lineSpacing = 1;
    // Columns: lines wrap at the column's width and fill each column to its height before the
    // next, a gutter to the right; 0 for text in one column.
    double columnWidth = 0;
    double columnGutter = 0;
    double columnHeight = 0;
    QString style;  // upper case
    QString words;
};
// A block placed: scaled, turned anticlockwise, and repeated in columns and rows.
struct Insert {
    QString block;
    QPointF at;
    double scaleX = 1;
    double scaleY = 1;
    double scaleZ = 1;
    double rotationDegrees = 0;
    int columns = 1;
    int rows = 1;
    double columnSpacing = 0;
    double rowSpacing = 0;
};
// A window in paper space onto model space.
struct Viewport {
    QPointF centre;  // paper space
    double width = 0;
    double height = 0;
    QPointF viewCentre;  // model space, in the view's turned frame, from its target
    QPointF target;      // where the view's frame stands in model space
    double viewHeight = 0;
    double twistDegrees = 0;
    int id = 0;
    bool on = true;
    QStringList frozenLayers;
    QString clipHandle;  // an entity of the layout bounding the view, when not its rectangle
};
// A raster picture: its pixels' grid standing at its insertion point, a pixel along u across
// and along v up, the picture itself named by its definition.
struct Image {
    QPointF at;
    QPointF u;
    QPointF v;
    QSizeF pixels;       // as the drawing counts them
    QString definition;  // the IMAGEDEF's handle, upper case
};
// An entity of a kind the host does not draw, kept where it stands so that the sheets it would
// print on can say what they leave out.
struct LeftOut {
    QString kind;               // as the file names it: MULTILEADER, 3DSOLID
    std::optional<QPointF> at;  // its first point, where the file gives one
};
using Geometry = std::variant<Line, Ray, Circle, Arc, Ellipse, Polyline, Spline, Point, Quad, Hatch,
                              Text, MText, Insert, Viewport, Image, LeftOut>;

// One function a kind, for std::visit over a Geometry: with no catch-all among them, the
// compiler names every visit that a new kind must be added to.
template <typename... Kinds>
struct ForEachKind : Kinds... {
    using Kinds::operator()...;
};
template <typename... Kinds>
ForEachKind(Kinds...) -> ForEachKind<Kinds...>;

inline constexpr int kByBlock = 0;
inline constexpr int kByLayer = 256;
inline constexpr double kLineweightByLayer = -1;
inline constexpr double kLineweightByBlock = -2;

struct Entity {
    QString layer = QStringLiteral("0");
    QString linetype;       // empty: by layer
    QString handle;         // paper space's only: a viewport's clipping boundary names one
    quint64 sortKey = 0;    // its handle's number: where it comes in the drawing order
    int colour = kByLayer;  // ACI
    // For an entity drawn in a plane neither facing the view nor facing away from it: its entry
    // in the model's planes. -1 for nearly all.
    qint32 plane = -1;
    std::optional<quint32> trueColour;
    double lineweightMm = kLineweightByLayer;
    double linetypeScale = 1;
    bool mirrored = false;  // drawn in a plane seen from below: x runs the other way
    float elevation = 0;    // its plane's height along the plane's normal, or its z
    Geometry geometry;
};

struct Block {
    QString name;
    QPointF base;
    double baseZ = 0;
    QList<Entity> entities;
};

// A paper-space layout and its page setup: paper in millimetres, margins, and the block that
// holds its entities.
struct Layout {
    QString name;
    int tabOrder = 0;
    QString block;   // its paper-space block, upper case
    QSizeF paperMm;  // as the paper is fed, before the plot rotation
    double marginLeftMm = 0;
    double marginBottomMm = 0;
    QPointF originMm;              // the plot origin's offset
    int rotation = 0;              // quarter turns: 0, 1 anticlockwise, 2, 3 clockwise
    double unitMm = 1;             // one paper unit, with the plot scale
    std::optional<QRectF> limits;  // in paper units
    QString plotStyle;             // the plot style table its page setup names, lower case
};

struct Model {
    QString version;                    // $ACADVER
    int insertionUnits = 0;             // $INSUNITS; 0 where the drawing names no unit
    std::optional<bool> metric;         // $MEASUREMENT: 1 metric, 0 imperial; absent before R13
    std::optional<QRectF> limits;       // $LIMMIN to $LIMMAX, when set
    std::optional<QRectF> paperLimits;  // $PLIMMIN to $PLIMMAX, for a file without layouts
    double linetypeScale = 1;           // $LTSCALE
    double arrowSize = 2.5;             // $DIMASZ times $DIMSCALE: a leader's arrowhead
    bool paperLinetypeScale = true;     // $PSLTSCALE: dashes in viewports as long as on paper
    QHash<QString, Layer> layers;
    QHash<QString, QString> layerByHandle;
    QHash<QString, Linetype> linetypes;  // by upper-case name
    QHash<QString, TextStyle> styles;    // by upper-case name
    QList<Entity> modelSpace;
    QHash<QString, Block> blocks;  // by upper-case name
    QList<Layout> layouts;         // in tab order, model space's own left out
    QString modelPlotStyle;        // the plot style table model space's page setup names
    // Pictures by their definition's handle: the file as the drawing names it, and its bytes
    // where they could be read from the drawing's folder.
    QHash<QString, QString> pictureNames;
    QHash<QString, QByteArray> pictures;
    // How the tilted planes entities are drawn in land on the drawing's, seen from above, and
    // the same planes in the drawing's space, for blocks placed in a tilted plane.
    QList<Affine> planes;
    QList<Space3> frames;
    // What reading the file passed over, said with every sheet.
    QStringList notes;
};

// The block name paper-space entities of the active layout are kept under: the layout active
// when the file was saved is the one whose block this is.
inline const QString kActivePaperSpace = QStringLiteral("*PAPER_SPACE");

}  // namespace orvanta::dxf
