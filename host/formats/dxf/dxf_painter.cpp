// SPDX-License-Identifier: Apache-2.0
#include "dxf_painter.h"

#include <QHash>
#include <QSet>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "formats/dxf/dxf_curves.h"
#include "formats/dxf/dxf_looks.h"
#include "formats/dxf/dxf_mtext.h"
#include "formats/dxf/dxf_paths.h"
#include "formats/dxf/dxf_pictures.h"
#include "formats/dxf/dxf_walk.h"
#include "render/affine.h"
#include "render/cairo_page.h"
#include "render/page_strokes.h"
#include "render/text_painter.h"

namespace orvanta {
namespace {

using namespace dxf;

// Whether a polyline has a width of its own anywhere, and is stroked segment by segment.
bool isWide(const Polyline& polyline)
{
    return std::any_of(
        polyline.vertices.begin(), polyline.vertices.end(),
        [](const Polyline::Vertex& v) { return v.startWidth > 0 || v.endWidth > 0; });
}

// Text in a block scaled unequally keeps its letters upright: its baseline goes where the block
// takes it, stretched as the block stretches it, and its height stands square on that baseline,
// as tall as the block's scaling leaves the area. Without this the letters would lean.
void keepUpright(cairo_t* cr)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double along = std::hypot(m.xx, m.yx);
    const double area = m.xx * m.yy - m.yx * m.xy;
    if (along == 0 || !std::isfinite(area)) {
        return;
    }
    const double up = area / along;  // signed: a mirrored frame stays mirrored
    m.xy = -m.yx / along * up;
    m.yy = m.xx / along * up;
    cairo_set_matrix(cr, &m);
}

// The least an entity must measure on paper, in points, for its page not to look blank.
constexpr double kVisiblePt = 0.5;

// Pattern lines one hatch may draw.
constexpr qint64 kMaxHatchLines = 5000;

// What a stroke may reach past its path and half its width, in points: the smoothing of its
// edges.
constexpr double kStrokeMarginPt = 0.5;

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct PathRelease {
    void operator()(cairo_path_t* path) const { cairo_path_destroy(path); }
};

class SheetPainter {
public:
    SheetPainter(cairo_t* cr, const Model& model, const QString& plotStyle)
        : cr_(cr),
          model_(model),
          text_(cr),
          plotStyle_(plotStyleOf(plotStyle)),
          strokes_(PageStrokes::of(cr))
    {
        if (strokes_ != nullptr) {
            // Paths for the page's own strokes are built apart from the path cairo's pen
            // gathers: a surface of no size is enough to build them on.
            const std::unique_ptr<cairo_surface_t, SurfaceRelease> nowhere(
                cairo_image_surface_create(CAIRO_FORMAT_A8, 0, 0));
            pathCr_.reset(cairo_create(nowhere.get()));
        }
    }

    // Entities of one space, with the region they may show in, in their units, and how long
    // their dashes are drawn relative to their units.
    // Viewports open onto model space from paper space only: one in model space would show
    // model space inside itself without end.
    void paint(const QList<Entity>& entities, const QRectF& region, double dashScale,
               const QSet<QString>& hiddenLayers, const Entity* overall, bool paperSpace)
    {
        Walk walk(model_, budget_, &hiddenLayers);
        const qint64 drawnBefore = drawn_;
        // A viewport's space is painted within its layout's: each keeps its own.
        QHash<QString, QSet<const Entity*>> outerUnplaced = std::exchange(unplacedLeftOut_, {});
        Look top;
        top.colour = aciColour(7);
        // Points on paper per unit of these entities, to tell what is too small to see.
        double dx = 1, dy = 0;
        cairo_user_to_device_distance(cr_, &dx, &dy);
        const double pointsPerUnit = std::hypot(dx, dy);
        // What the page (and a viewport's boundary) lets show, in these units: what lies
        // wholly beyond it is drawn, and clipped, but does not land on the paper.
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
        const QRectF shown = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
        walk.entities(
            entities, top, Affine{},
            [&](const Entity& entity, const Look& look, const Affine& placement) {
                if (&entity == overall) {
                    return;
                }
                if (const auto* leftOut = std::get_if<LeftOut>(&entity.geometry)) {
                    // Said where it would print: where it stands in the region shown, or, where
                    // its place is not known, wherever the region shows something.
                    if (!leftOut->at) {
                        unplacedLeftOut_[leftOut->kind].insert(&entity);
                    } else if (region.contains(placement.map(*leftOut->at))) {
                        leftOut_[leftOut->kind].insert(&entity);
                    }
                    return;
                }
                const std::optional<QRectF> bounds = boundsOf(entity);
                const QRectF placed = bounds ? placement.map(*bounds) : QRectF();
                if (bounds && !placed.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).intersects(region)) {
                    return;
                }
                if (!bounds ||
                    std::max(placed.width(), placed.height()) * pointsPerUnit >= kVisiblePt) {
                    ++visible_;
                }
                if (const auto* viewport = std::get_if<Viewport>(&entity.geometry)) {
                    if (paperSpace) {
                        flush();
                        paintViewport(*viewport, entities, placement);
                    }
                    return;
                }
                ++drawn_;
                if (!bounds || placed.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).intersects(shown)) {
                    ++landed_;
                }
                if (outlineOnly(entity, look)) {
                    addOutline(entity, look, region, placement);
                    return;
                }
                flush();
                if (strokes_ != nullptr) {
                    cover(entity, bounds ? std::optional<QRectF>(placed) : std::nullopt, look);
                }
                cairo_save(cr_);
                const cairo_matrix_t matrix{placement.a, placement.b, placement.c,
                                            placement.d, placement.e, placement.f};
                cairo_transform(cr_, &matrix);
                paintEntity(entity, look, region, placement, dashScale);
                cairo_restore(cr_);
            });
        flush();
        if (!inViewport_ || drawn_ > drawnBefore) {
            for (auto kind = unplacedLeftOut_.cbegin(); kind != unplacedLeftOut_.cend(); ++kind) {
                leftOut_[kind.key()].unite(kind.value());
            }
        }
        unplacedLeftOut_ = std::move(outerUnplaced);
    }

private:
    // The standard plot style tables offices plot with: every colour black, or every colour
    // the grey of its lightness. Any other table plots colours as they are.
    enum class PlotStyle { AsDrawn, Monochrome, Grayscale };
    static PlotStyle plotStyleOf(const QString& table)
    {
        return table == u"monochrome.ctb" || table == u"monochrome.stb" ? PlotStyle::Monochrome
               : table == u"grayscale.ctb" || table == u"grayscale.stb" ? PlotStyle::Grayscale
                                                                        : PlotStyle::AsDrawn;
    }

    // The colour a drawn colour prints in, by the plot style.
    Rgb printed(const Rgb& colour) const
    {
        switch (plotStyle_) {
            case PlotStyle::AsDrawn:
                return colour;
            case PlotStyle::Monochrome:
                return {0, 0, 0};
            case PlotStyle::Grayscale: {
                const double grey = 0.299 * colour.r + 0.587 * colour.g + 0.114 * colour.b;
                return {grey, grey, grey};
            }
        }
        return colour;
    }

    void setSource(const Rgb& colour)
    {
        const Rgb ink = printed(colour);
        cairo_set_source_rgb(cr_, ink.r, ink.g, ink.b);
    }

    InkKey inkOf(const Rgb& colour) const
    {
        const Rgb ink = printed(colour);
        return inkKey(ink.r, ink.g, ink.b);
    }

    // On a page that writes its own strokes: where an entity cairo draws lands, and in which
    // ink, from its placed bounds in the units in hand; one without bounds lands anywhere.
    // Text tells where its ink lands itself, more closely than its bounds could: a TEXT is in
    // its colour, an MTEXT may change colours within.
    void cover(const Entity& entity, const std::optional<QRectF>& placed, const Look& look)
    {
        if (std::holds_alternative<Text>(entity.geometry)) {
            text_.reportInkTo(&strokes_->covered(), inkOf(look.colour));
            return;
        }
        if (std::holds_alternative<MText>(entity.geometry)) {
            text_.reportInkTo(&strokes_->covered(), kAnyInk);
            return;
        }
        const auto* quad = std::get_if<Quad>(&entity.geometry);
        const InkKey ink = std::holds_alternative<Image>(entity.geometry) ? kAnyInk
                           : quad != nullptr && quad->mask                ? inkKey(1, 1, 1)
                                                                          : inkOf(look.colour);
        if (!placed) {
            strokes_->covered().addEverything();
            return;
        }
        strokes_->covered().add(
            deviceBoxOf(cr_, placed->left(), placed->top(), placed->right(), placed->bottom())
                .grownBy(paperLineWidthPt(look.weightMm) / 2 + kStrokeMarginPt),
            ink);
    }

    // Adds an outline to the page's own strokes, where it meets nothing cairo has drawn;
    // false, with where it lands covered, when cairo must draw it over what it meets.
    bool addToPageStrokes(const Entity& entity, const Look& look, const QRectF& region,
                          const Affine& placement)
    {
        cairo_t* const cr = pathCr_.get();
        cairo_matrix_t toDevice;
        cairo_get_matrix(cr_, &toDevice);
        cairo_set_matrix(cr, &toDevice);
        const cairo_matrix_t matrix{placement.a, placement.b, placement.c,
                                    placement.d, placement.e, placement.f};
        cairo_transform(cr, &matrix);
        if (entity.mirrored) {
            cairo_scale(cr, -1, 1);
        }
        cairo_new_path(cr);
        outline(cr, entity.geometry, region, placement);
        cairo_identity_matrix(cr);
        const std::unique_ptr<cairo_path_t, PathRelease> path(cairo_copy_path(cr));
        cairo_new_path(cr);
        if (path->status != CAIRO_STATUS_SUCCESS) {
            return false;
        }
        if (path->num_data == 0) {
            return true;
        }
        const double widthPt = paperLineWidthPt(look.weightMm);
        const DeviceBox lands = boxOf(path.get()).grownBy(widthPt / 2 + kStrokeMarginPt);
        const InkKey key = inkOf(look.colour);
        if (strokes_->covered().overlaps(lands, key)) {
            strokes_->covered().add(lands, key);
            return false;
        }
        const Rgb ink = printed(look.colour);
        strokes_->stroke(path.get(), ink.r, ink.g, ink.b, widthPt);
        return true;
    }

    // Whether an entity is only a continuous outline, which joins the outlines of the same pen
    // in one path: a page of many short strokes costs the PDF surface per stroke.
    bool outlineOnly(const Entity& entity, const Look& look) const
    {
        const Geometry& geometry = entity.geometry;
        if (const auto* polyline = std::get_if<Polyline>(&geometry)) {
            if (polyline->arrow) {
                return false;
            }
            if (isWide(*polyline)) {
                return false;
            }
        } else if (!std::holds_alternative<Line>(geometry) &&
                   !std::holds_alternative<Circle>(geometry) &&
                   !std::holds_alternative<Arc>(geometry) &&
                   !std::holds_alternative<Ellipse>(geometry) &&
                   !std::holds_alternative<Spline>(geometry) &&
                   !std::holds_alternative<Ray>(geometry) &&
                   !std::holds_alternative<Point>(geometry)) {
            return false;
        }
        if (look.linetype.isEmpty()) {
            return true;
        }
        const auto linetype = model_.linetypes.constFind(look.linetype);
        return linetype == model_.linetypes.cend() ||
               std::none_of(linetype->pattern.begin(), linetype->pattern.end(),
                            [](double element) { return element < 0; });
    }

    // Adds an outline to the pending path of its pen, stroking what was pending if the pen
    // changes. The path keeps where each piece was placed; the pen is set when it is stroked.
    void addOutline(const Entity& entity, const Look& look, const QRectF& region,
                    const Affine& placement)
    {
        if (strokes_ != nullptr && addToPageStrokes(entity, look, region, placement)) {
            return;
        }
        if (pending_ && (look.weightMm != pen_.weightMm || look.colour.r != pen_.colour.r ||
                         look.colour.g != pen_.colour.g || look.colour.b != pen_.colour.b)) {
            flush();
        }
        pen_.colour = look.colour;
        pen_.weightMm = look.weightMm;
        pending_ = true;
        cairo_save(cr_);
        const cairo_matrix_t matrix{placement.a, placement.b, placement.c,
                                    placement.d, placement.e, placement.f};
        cairo_transform(cr_, &matrix);
        if (entity.mirrored) {
            cairo_scale(cr_, -1, 1);
        }
        outline(cr_, entity.geometry, region, placement);
        cairo_restore(cr_);
    }

    // Strokes the pending outlines.
    void flush()
    {
        if (!pending_) {
            return;
        }
        pending_ = false;
        setSource(pen_.colour);
        cairo_set_line_width(cr_, paperLineWidth(cr_, pen_.weightMm));
        cairo_set_dash(cr_, nullptr, 0, 0);
        cairo_stroke(cr_);
    }

    // Model space through a viewport: at its view's centre, scale and twist, clipped to its
    // rectangle or its clipping boundary, without the layers frozen in it.
    void paintViewport(const Viewport& viewport, const QList<Entity>& layoutEntities,
                       const Affine& placement)
    {
        if (!viewport.on || viewport.viewHeight <= 0 || viewport.height <= 0 ||
            viewport.width <= 0) {
            return;
        }
        const double scale = viewport.height / viewport.viewHeight;
        const qint64 drawnBefore = drawn_;
        ++viewports_;
        cairo_save(cr_);
        const cairo_matrix_t matrix{placement.a, placement.b, placement.c,
                                    placement.d, placement.e, placement.f};
        cairo_transform(cr_, &matrix);
        cairo_new_path(cr_);
        const Entity* boundary = nullptr;
        if (!viewport.clipHandle.isEmpty()) {
            for (const Entity& entity : layoutEntities) {
                if (entity.handle.compare(viewport.clipHandle, Qt::CaseInsensitive) == 0) {
                    boundary = &entity;
                    break;
                }
            }
        }
        if (boundary != nullptr) {
            outlinePath(cr_, boundary->geometry);
        } else {
            cairo_rectangle(cr_, viewport.centre.x() - viewport.width / 2,
                            viewport.centre.y() - viewport.height / 2, viewport.width,
                            viewport.height);
        }
        if (strokes_ != nullptr) {
            clipPageStrokes();
        }
        cairo_clip(cr_);
        const double twist = viewport.twistDegrees * M_PI / 180;
        cairo_translate(cr_, viewport.centre.x(), viewport.centre.y());
        cairo_scale(cr_, scale, scale);
        cairo_translate(cr_, -viewport.viewCentre.x(), -viewport.viewCentre.y());
        cairo_rotate(cr_, twist);
        cairo_translate(cr_, -viewport.target.x(), -viewport.target.y());
        // What the view can show, in model space: its rectangle turned back, from the target.
        const Affine back{std::cos(-twist), std::sin(-twist),    -std::sin(-twist),
                          std::cos(-twist), viewport.target.x(), viewport.target.y()};
        const QRectF window(
            viewport.viewCentre - QPointF(viewport.width, viewport.height) / (2 * scale),
            QSizeF(viewport.width, viewport.height) / scale);
        QSet<QString> frozen;
        for (const QString& layer : viewport.frozenLayers) {
            frozen.insert(model_.layerByHandle.value(layer.toUpper(), layer));
        }
        inViewport_ = true;
        paint(model_.modelSpace, back.map(window), model_.paperLinetypeScale ? 1 / scale : 1.0,
              frozen, nullptr, false);
        inViewport_ = false;
        if (strokes_ != nullptr) {
            strokes_->clearClip();
        }
        cairo_restore(cr_);
        if (drawn_ == drawnBefore) {
            ++emptyViewports_;
        }
    }

    // The page's own strokes are clipped as cairo is about to be: to the path in hand.
    void clipPageStrokes()
    {
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        const std::unique_ptr<cairo_path_t, PathRelease> path(cairo_copy_path(cr_));
        cairo_restore(cr_);
        if (path->status != CAIRO_STATUS_SUCCESS) {
            // Nothing of the view is drawn by the page's strokes if its clip cannot be.
            strokes_->covered().addEverything();
            return;
        }
        strokes_->clipTo(path.get());
    }

    void setLook(const Entity& entity, const Look& look, double dashScale)
    {
        setSource(look.colour);
        cairo_set_line_width(cr_, paperLineWidth(cr_, look.weightMm));
        const auto linetype = model_.linetypes.constFind(look.linetype);
        if (linetype == model_.linetypes.cend()) {
            cairo_set_dash(cr_, nullptr, 0, 0);
        } else {
            setDashes(cr_, linetype->pattern,
                      model_.linetypeScale * entity.linetypeScale * dashScale);
        }
    }

    void paintEntity(const Entity& entity, const Look& look, const QRectF& region,
                     const Affine& placement, double dashScale)
    {
        setLook(entity, look, dashScale);
        if (entity.mirrored) {
            cairo_scale(cr_, -1, 1);
        }
        const Geometry& geometry = entity.geometry;
        if (const auto* quad = std::get_if<Quad>(&geometry)) {
            paintQuad(*quad);
            return;
        } else if (const auto* hatch = std::get_if<Hatch>(&geometry)) {
            paintHatch(*hatch);
            return;
        } else if (const auto* words = std::get_if<Text>(&geometry)) {
            paintText(*words);
            return;
        } else if (const auto* image = std::get_if<Image>(&geometry)) {
            paintImage(*image);
            return;
        } else if (const auto* words = std::get_if<MText>(&geometry)) {
            paintMText(*words, look);
            return;
        } else if (const auto* polyline = std::get_if<Polyline>(&geometry)) {
            paintPolyline(*polyline);
            if (polyline->arrow) {
                paintArrow(*polyline);
            }
        } else {
            outline(cr_, geometry, region, placement);
        }
        cairo_stroke(cr_);
    }

    // The path of an entity drawn as a line alone; kinds that are filled, written or placed
    // have none.
    void outline(cairo_t* cr, const Geometry& geometry, const QRectF& region,
                 const Affine& placement)
    {
        std::visit(
            ForEachKind{
                [&](const Line& line) {
                    // A line that starts where the path stands goes on from there, so that a
                    // run of connected lines is one path; with round caps and joins it is drawn
                    // as its pieces would be.
                    if (!pathStandsAt(cr, line.from)) {
                        cairo_move_to(cr, line.from.x(), line.from.y());
                    }
                    cairo_line_to(cr, line.to.x(), line.to.y());
                },
                [&](const Ray& ray) { paintRay(cr, ray, region, placement); },
                [&](const Circle& circle) {
                    cairo_new_sub_path(cr);
                    arcPath(cr, circle.centre.x(), circle.centre.y(), circle.radius, 0, 2 * M_PI);
                },
                [&](const Arc& arc) {
                    cairo_new_sub_path(cr);
                    arcPath(cr, arc.centre.x(), arc.centre.y(), arc.radius,
                            arc.startDegrees * M_PI / 180, arc.endDegrees * M_PI / 180);
                },
                [&](const Ellipse& ellipse) { ellipsePath(cr, ellipse); },
                [&](const Polyline& polyline) { polylinePath(cr, polyline); },
                [&](const Spline& spline) { pointsPath(cr, splinePoints(spline), spline.closed); },
                [&](const Point& point) {
                    cairo_move_to(cr, point.at.x(), point.at.y());
                    cairo_close_path(cr);
                },
                [](const Quad&) {},
                [](const Hatch&) {},
                [](const Text&) {},
                [](const MText&) {},
                [](const Insert&) {},
                [](const Viewport&) {},
                [](const Image&) {},
                [](const LeftOut&) {},
            },
            geometry);
    }

    // Whether the path being built ends at this point, as the page sees it: within a
    // hundredth of a point, less than cairo itself tells apart.
    static bool pathStandsAt(cairo_t* cr, const QPointF& point)
    {
        if (!cairo_has_current_point(cr)) {
            return false;
        }
        double x = 0, y = 0;
        cairo_get_current_point(cr, &x, &y);
        double px = point.x(), py = point.y();
        cairo_user_to_device(cr, &x, &y);
        cairo_user_to_device(cr, &px, &py);
        return std::abs(x - px) < 0.01 && std::abs(y - py) < 0.01;
    }

    // A ray or an xline, as far as the region it shows in reaches.
    static void paintRay(cairo_t* cr, const Ray& ray, const QRectF& region, const Affine& placement)
    {
        const double length = std::hypot(ray.direction.x(), ray.direction.y());
        if (length == 0) {
            return;
        }
        // Far enough in the entity's own units to cross the region wherever it starts.
        const QPointF from = placement.map(ray.through);
        const QPointF toward = placement.map(ray.through + ray.direction / length);
        const double unit = std::hypot(toward.x() - from.x(), toward.y() - from.y());
        const QPointF centre = region.center();
        const double reach = (std::hypot(from.x() - centre.x(), from.y() - centre.y()) +
                              std::hypot(region.width(), region.height())) /
                             (unit > 0 ? unit : 1);
        const QPointF step = ray.direction / length * reach;
        const QPointF start = ray.bothWays ? ray.through - step : ray.through;
        cairo_move_to(cr, start.x(), start.y());
        cairo_line_to(cr, ray.through.x() + step.x(), ray.through.y() + step.y());
    }

    // A leader's arrowhead: a filled triangle, as long as the drawing's arrows and a third as
    // wide, its point at the first vertex.
    void paintArrow(const Polyline& leader)
    {
        const auto& v = leader.vertices;
        if (v.size() < 2) {
            return;
        }
        const QPointF tip = v[0].at;
        const QPointF back = v[1].at - tip;
        const double length = std::hypot(back.x(), back.y());
        if (length == 0) {
            return;
        }
        const double size =
            std::min(leader.arrowSize > 0 ? leader.arrowSize : model_.arrowSize, length);
        const QPointF along = back / length * size;
        const QPointF across(-along.y() / 6, along.x() / 6);
        cairo_stroke(cr_);
        cairo_move_to(cr_, tip.x(), tip.y());
        cairo_line_to(cr_, tip.x() + along.x() + across.x(), tip.y() + along.y() + across.y());
        cairo_line_to(cr_, tip.x() + along.x() - across.x(), tip.y() + along.y() - across.y());
        cairo_close_path(cr_);
        cairo_fill(cr_);
    }

    // A polyline; one with widths is stroked a segment at a time, each as wide as its ends'
    // mean, in drawing units.
    void paintPolyline(const Polyline& polyline)
    {
        const auto& v = polyline.vertices;
        if (!isWide(polyline)) {
            polylinePath(cr_, polyline);
            return;
        }
        const double thin = cairo_get_line_width(cr_);
        const qsizetype segments = polyline.closed ? v.size() : v.size() - 1;
        for (qsizetype i = 0; i < segments; ++i) {
            const double width = (v[i].startWidth + v[i].endWidth) / 2;
            cairo_set_line_width(cr_, width > 0 ? width : thin);
            cairo_set_line_cap(cr_, width > 0 ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
            cairo_move_to(cr_, v[i].at.x(), v[i].at.y());
            segmentPath(cr_, polyline, i);
            cairo_stroke(cr_);
        }
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    }

    void paintQuad(const Quad& quad)
    {
        const auto& c = quad.corners;
        if (quad.mask) {
            // The paper's own white, whatever the plot style makes of colours.
            pointsPath(cr_, c, true);
            cairo_set_source_rgb(cr_, 1, 1, 1);
            cairo_fill(cr_);
            return;
        }
        if (quad.filled) {
            pointsPath(cr_, c, true);
            cairo_fill_preserve(cr_);
            cairo_set_dash(cr_, nullptr, 0, 0);
            cairo_stroke(cr_);
            return;
        }
        for (qsizetype i = 0; i < c.size(); ++i) {
            if ((quad.hiddenEdges & (1 << i)) == 0) {
                const QPointF& to = c[(i + 1) % c.size()];
                cairo_move_to(cr_, c[i].x(), c[i].y());
                cairo_line_to(cr_, to.x(), to.y());
            }
        }
        cairo_stroke(cr_);
    }

    // A hatch: its loops filled, or its pattern lines drawn across them, inside out by the
    // even-odd rule.
    void paintHatch(const Hatch& hatch)
    {
        cairo_new_path(cr_);
        for (const Polyline& loop : hatch.loops) {
            polylinePath(cr_, loop);
        }
        const QRectF bounds = boundsOfLoops(hatch.loops);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        if (hatch.solid || hatch.lines.isEmpty()) {
            cairo_fill(cr_);
            return;
        }
        cairo_clip(cr_);
        qint64 drawn = 0;
        const QPointF corners[] = {bounds.topLeft(), bounds.topRight(), bounds.bottomLeft(),
                                   bounds.bottomRight()};
        for (const HatchLine& family : hatch.lines) {
            const double angle = family.angleDegrees * M_PI / 180;
            const QPointF along(std::cos(angle), std::sin(angle));
            const QPointF across(-along.y(), along.x());
            const double spacing = family.offset.x() * across.x() + family.offset.y() * across.y();
            const double shift = family.offset.x() * along.x() + family.offset.y() * along.y();
            if (std::abs(spacing) < 1e-9) {
                continue;
            }
            double low = INFINITY, high = -INFINITY, first = INFINITY, last = -INFINITY;
            for (const QPointF& corner : corners) {
                const QPointF d = corner - family.base;
                const double k = (d.x() * across.x() + d.y() * across.y()) / spacing;
                low = std::min(low, k);
                high = std::max(high, k);
                const double t = d.x() * along.x() + d.y() * along.y();
                first = std::min(first, t);
                last = std::max(last, t);
            }
            // Counted up front: far from zero, ++k on a double no longer moves.
            const double firstLine = std::floor(low);
            const double lastLine = std::ceil(high);
            if (!(lastLine - firstLine < double(kMaxHatchLines - drawn))) {
                continue;  // too dense to draw line by line, or nowhere at all
            }
            const qint64 lines = static_cast<qint64>(lastLine - firstLine) + 1;
            // Each line is drawn like an entity of its own, against the sheet's budget too.
            budget_ -= lines;
            if (budget_ < 0) {
                return;
            }
            for (qint64 line = 0; line < lines; ++line, ++drawn) {
                const double k = firstLine + double(line);
                // Line k starts at base + k offset; its dashes start there too.
                const QPointF origin = family.base + family.offset * k;
                const double from = first - k * shift - std::abs(k * shift) - 1;
                const double to = last - k * shift + std::abs(k * shift) + 1;
                setDashes(cr_, family.pattern, 1, from);
                cairo_move_to(cr_, origin.x() + along.x() * from, origin.y() + along.y() * from);
                cairo_line_to(cr_, origin.x() + along.x() * to, origin.y() + along.y() * to);
                cairo_stroke(cr_);
            }
        }
    }

    // A raster picture, its pixels' grid placed by the image's vectors; one that could not be
    // read is told.
    void paintImage(const Image& image)
    {
        const QString name = model_.pictureNames.value(image.definition);
        auto decoded = pictures_.find(image.definition);
        if (decoded == pictures_.end()) {
            const auto bytes = model_.pictures.constFind(image.definition);
            if (bytes == model_.pictures.cend()) {
                missingPictures_.insert(name);
                return;
            }
            PictureProblem problem = PictureProblem::None;
            decoded = pictures_.emplace(image.definition, decodePicture(*bytes, &problem)).first;
            if (problem == PictureProblem::TooLarge) {
                largePictures_.insert(name);
            }
        }
        if (!decoded->second) {
            if (!largePictures_.count(name)) {
                unreadablePictures_.insert(name);
            }
            return;
        }
        cairo_surface_t* picture = decoded->second.get();
        const double width = cairo_image_surface_get_width(picture);
        const double height = cairo_image_surface_get_height(picture);
        const double rows = image.pixels.height();
        // Pixel (x, y), counted from the top left, stands at at + u x + v (rows - y).
        const cairo_matrix_t grid{image.u.x(),
                                  image.u.y(),
                                  -image.v.x(),
                                  -image.v.y(),
                                  image.at.x() + image.v.x() * rows,
                                  image.at.y() + image.v.y() * rows};
        if (grid.xx * grid.yy - grid.yx * grid.xy == 0) {
            return;
        }
        cairo_transform(cr_, &grid);
        cairo_scale(cr_, image.pixels.width() / width, rows / height);
        cairo_set_source_surface(cr_, picture, 0, 0);
        cairo_rectangle(cr_, 0, 0, width, height);
        cairo_fill(cr_);
    }

    // Text is set upright at its point: y down again.
    void paintText(const Text& words)
    {
        const TextStyle style = model_.styles.value(words.style);
        TextSetting setting;
        setting.family = style.family;
        setting.capHeight = words.height;
        setting.widthFactor = words.widthFactor > 0 ? words.widthFactor : style.widthFactor;
        setting.obliqueDegrees =
            words.obliqueDegrees != 0 ? words.obliqueDegrees : style.obliqueDegrees;
        setting.horizontal = words.horizontal == 1 || words.horizontal == 4 ? 0.5
                             : words.horizontal == 2                        ? 1
                                                                            : 0;
        // Aligned text grows to run from its first point to its second; fitted text only
        // stretches.
        if (words.horizontal == 3 || words.horizontal == 5) {
            setting.fitWidth = words.span;
            setting.fitKeepsShape = words.horizontal == 3;
        }
        setting.vertical = words.horizontal == 4 ? TextSetting::Vertical::Middle
                           : words.vertical == 1 ? TextSetting::Vertical::Bottom
                           : words.vertical == 2 ? TextSetting::Vertical::Middle
                           : words.vertical == 3 ? TextSetting::Vertical::Top
                                                 : TextSetting::Vertical::Baseline;
        cairo_translate(cr_, words.at.x(), words.at.y());
        cairo_rotate(cr_, words.rotationDegrees * M_PI / 180);
        keepUpright(cr_);
        // Mirrored as flagged, about where it stands.
        cairo_scale(cr_, words.backward ? -1 : 1, words.upsideDown ? 1 : -1);
        if (countCharacters(words.words.size())) {
            text_.draw(withLines(words.words, &setting.markup), setting);
        }
    }

    // TEXT whose words turn lines on and off, as pango markup; other words as they are.
    static QString withLines(const QString& words, bool* markup)
    {
        if (!words.contains(kUnderlineToggle) && !words.contains(kOverlineToggle) &&
            !words.contains(kStrikeToggle)) {
            return words;
        }
        *markup = true;
        QString out;
        bool on[3] = {};
        const QString spans[3] = {QStringLiteral("underline=\"single\""),
                                  QStringLiteral("overline=\"single\""),
                                  QStringLiteral("strikethrough=\"true\"")};
        const auto openSpans = [&] {
            for (int k = 0; k < 3; ++k) {
                if (on[k]) {
                    out += QStringLiteral("<span %1>").arg(spans[k]);
                }
            }
        };
        const auto closeSpans = [&] {
            for (int k = 0; k < 3; ++k) {
                if (on[k]) {
                    out += QStringLiteral("</span>");
                }
            }
        };
        for (const QChar c : words) {
            const int toggle = c == kUnderlineToggle  ? 0
                               : c == kOverlineToggle ? 1
                               : c == kStrikeToggle   ? 2
                                                      : -1;
            if (toggle < 0) {
                out += QString(c).toHtmlEscaped();
                continue;
            }
            // Spans nest: all close, the one toggles, all open again.
            closeSpans();
            on[toggle] = !on[toggle];
            openSpans();
        }
        closeSpans();
        return out;
    }

    void paintMText(const MText& words, const Look& look)
    {
        TextSetting setting;
        setting.family = model_.styles.value(words.style).family;
        setting.capHeight = words.height;
        setting.wrapWidth = words.columnWidth > 0 ? words.columnWidth : words.boxWidth;
        setting.columnHeight = words.columnWidth > 0 ? words.columnHeight : 0;
        setting.columnGutter = words.columnGutter;
        setting.lineSpacing = words.lineSpacing;
        setting.horizontal = ((words.attachment - 1) % 3) * 0.5;
        const int row = (words.attachment - 1) / 3;
        setting.vertical = row == 0   ? TextSetting::Vertical::Top
                           : row == 1 ? TextSetting::Vertical::Middle
                                      : TextSetting::Vertical::Bottom;
        setting.middleOfBox = true;
        setting.markup = true;
        cairo_translate(cr_, words.at.x(), words.at.y());
        cairo_rotate(cr_, words.rotationDegrees * M_PI / 180);
        keepUpright(cr_);
        cairo_scale(cr_, 1, -1);
        if (countCharacters(words.words.size())) {
            // Colour codes back to by layer and by block: the layer's own, and the colour the
            // text takes from where it stands.
            const auto layer = model_.layers.constFind(look.layer);
            const Rgb byLayer = layer == model_.layers.cend() ? aciColour(7)
                                : layer->trueColour           ? trueColour(*layer->trueColour)
                                                              : aciColour(layer->colour);
            text_.draw(mtextMarkup(words.words, words.height, byLayer, look.colour), setting);
        }
    }

    // Counts text against the page's bound; past it the walk stops and the page is refused.
    bool countCharacters(qsizetype count)
    {
        characters_ += count;
        if (characters_ > kMaxSheetCharacters) {
            budget_ = -1;
            return false;
        }
        return true;
    }

public:
    // Why the page cannot be printed, empty when it can.
    QString refusal() const
    {
        if (characters_ <= kMaxSheetCharacters) {
            return {};
        }
        return QStringLiteral("the sheet's texts hold more than the %1 characters a page may hold")
            .arg(kMaxSheetCharacters);
    }

    // What the page leaves out or shows blank, in words: kinds the host does not draw by
    // name, each counted once however often its block is inserted.
    QStringList warnings() const
    {
        QStringList out;
        if (drawn_ == 0) {
            out << (viewports_ > 0
                        ? QStringLiteral("printed blank: its viewports show no part of the drawing")
                        : QStringLiteral("printed blank: nothing on it can be drawn"));
        } else if (landed_ == 0) {
            out << QStringLiteral("printed blank: nothing of the drawing lands on the paper");
        } else if (visible_ == 0) {
            out << QStringLiteral("printed blank: all it holds is too small to see at its scale");
        } else if (emptyViewports_ > 0) {
            out << (emptyViewports_ == 1
                        ? QStringLiteral("a viewport shows no part of the drawing")
                        : QStringLiteral("%1 viewports show no part of the drawing")
                              .arg(emptyViewports_));
        }
        if (budget_ < 0 && characters_ <= kMaxSheetCharacters) {
            out << QStringLiteral("printed in part: it holds more than a page may draw");
        }
        for (const QString& name : missingPictures_) {
            out << QStringLiteral("picture %1 is not in the drawing's folder").arg(name);
        }
        for (const QString& name : largePictures_) {
            out << QStringLiteral(
                       "picture %1 has more than the %2 million pixels a picture may have")
                       .arg(name)
                       .arg(kMaxPicturePixels / 1000000);
        }
        for (const QString& name : unreadablePictures_) {
            out << QStringLiteral("picture %1 is no PNG or JPEG picture that can be read")
                       .arg(name);
        }
        out << model_.notes;
        QStringList kinds = leftOut_.keys();
        kinds.sort();
        for (const QString& kind : kinds) {
            out << QStringLiteral("%1 %2 left out").arg(leftOut_.value(kind).size()).arg(kind);
        }
        return out;
    }

private:
    cairo_t* cr_;
    const Model& model_;
    TextPainter text_;
    PlotStyle plotStyle_;
    PageStrokes* strokes_;  // the page's own strokes, where it writes them
    std::unique_ptr<cairo_t, ContextRelease> pathCr_;  // builds their paths
    qint64 budget_ = kMaxDrawnEntities;
    qint64 characters_ = 0;
    qint64 drawn_ = 0;    // entities drawn, or at least within the view and not left out
    qint64 visible_ = 0;  // of those, the ones large enough on paper to be seen
    qint64 landed_ = 0;   // of those, the ones within what the page shows
    int viewports_ = 0;
    int emptyViewports_ = 0;
    QHash<QString, QSet<const Entity*>> leftOut_;  // by kind
    // Those of the space in hand whose place is not known: said where it shows something.
    QHash<QString, QSet<const Entity*>> unplacedLeftOut_;
    bool inViewport_ = false;
    std::map<QString, PictureSurface> pictures_;  // decoded once a page, by definition
    std::set<QString> missingPictures_;
    std::set<QString> unreadablePictures_;
    std::set<QString> largePictures_;  // refused by their declared size
    bool pending_ = false;             // outlines wait in the path for their stroke
    Look pen_;
};

}  // namespace

QRectF printedExtents(const Model& model, const QList<Entity>& entities)
{
    std::optional<QRectF> extents;
    qint64 budget = kMaxDrawnEntities;
    Walk walk(model, budget);
    walk.entities(entities, Look{}, Affine{},
                  [&](const Entity& entity, const Look&, const Affine& placement) {
                      const std::optional<QRectF> bounds = boundsOf(entity);
                      if (bounds) {
                          const QRectF placed = placement.map(*bounds);
                          extents = extents ? joined(*extents, placed) : placed;
                      }
                  });
    return extents.value_or(QRectF());
}

bool paintDxfSheet(cairo_t* cr, const Model& model, const QString& layoutBlock, const DxfView& view,
                   QString* why, QStringList* warnings)
{
    // Drawing units, y up, onto the sheet's millimetres, y down.
    cairo_save(cr);
    cairo_scale(cr, view.mmPerUnit, view.mmPerUnit);
    cairo_translate(cr, -view.region.left(), view.region.bottom());
    cairo_scale(cr, 1, -1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const auto layout =
        std::find_if(model.layouts.cbegin(), model.layouts.cend(),
                     [&layoutBlock](const Layout& l) { return l.block == layoutBlock; });
    const QString& plotStyle = layoutBlock.isEmpty() || layout == model.layouts.cend()
                                   ? model.modelPlotStyle
                                   : layout->plotStyle;
    SheetPainter painter(cr, model, plotStyle);
    if (layoutBlock.isEmpty()) {
        painter.paint(model.modelSpace, view.region, 1, {}, nullptr, false);
    } else {
        const QList<Entity> none;
        const auto block = model.blocks.constFind(layoutBlock);
        const QList<Entity>& entities = block == model.blocks.cend() ? none : block->entities;
        painter.paint(entities, view.region, 1, {}, overallViewport(entities), true);
    }
    cairo_restore(cr);
    *why = painter.refusal();
    if (warnings != nullptr) {
        *warnings += painter.warnings();
    }
    return why->isEmpty();
}

const Entity* overallViewport(const QList<Entity>& layoutEntities)
{
    const Entity* first = nullptr;
    for (const Entity& entity : layoutEntities) {
        if (const auto* viewport = std::get_if<Viewport>(&entity.geometry)) {
            if (viewport->id == 1) {
                return &entity;
            }
            first = first == nullptr ? &entity : first;
        }
    }
    return first;
}

}  // namespace orvanta
