// SPDX-License-Identifier: Apache-2.0
#include "pdf_sheet_device.h"

#include <QDateTime>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <climits>
#include <cmath>

#include "pdf_file.h"
#include "pdf_text_layer.h"

namespace orvanta {

// Records painting as PDF content operators in content_, in device pixels; the device later wraps
// them with the page transform. Anything it cannot express sets unsupported_ instead of drawing,
// and the device checks that flag before writing the page.
class SheetPdfEngine : public QPaintEngine {
public:
    SheetPdfEngine()
        : QPaintEngine(AllFeatures & ~(PorterDuff | PerspectiveTransform |
                                       ObjectBoundingModeGradients | ConicalGradientFill))
    {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override
    {
        // Ends any open clip state so every q written for a clip has its Q.
        closeClip();
        return true;
    }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override
    {
        // Only what changed is copied; the clip is not written here but marked, and flushClip
        // builds it from the painter before the next drawing.
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyPen) {
            pen_ = state.pen();
        }
        if (dirty & DirtyBrush) {
            brush_ = state.brush();
        }
        if (dirty & DirtyTransform) {
            transform_ = state.transform();
        }
        if (dirty & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
            clipChanged_ = true;
        }
        // Pages are painted opaque and source-over only, so another composition mode or any
        // opacity below one marks the page unsupported.
        if ((dirty & DirtyCompositionMode) &&
            state.compositionMode() != QPainter::CompositionMode_SourceOver) {
            unsupported_ = true;
        }
        if ((dirty & DirtyOpacity) && state.opacity() < 1.0) {
            unsupported_ = true;
        }
    }

    void drawPath(const QPainterPath& path) override { paint(path, true); }
    void drawLines(const QLineF* lines, int count) override
    {
        QPainterPath path;
        // Each line is its own subpath, and lines are only stroked, never filled.
        for (int i = 0; i < count; ++i) {
            path.moveTo(lines[i].p1());
            path.lineTo(lines[i].p2());
        }
        paint(path, false);
    }
    void drawRects(const QRectF* rects, int count) override
    {
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            path.addRect(rects[i]);
        }
        paint(path, true);
    }
    void drawEllipse(const QRectF& rect) override
    {
        QPainterPath path;
        path.addEllipse(rect);
        paint(path, true);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (count < 1) {
            return;
        }
        QPainterPath path(points[0]);
        for (int i = 1; i < count; ++i) {
            path.lineTo(points[i]);
        }
        // A polyline stays open and is only stroked; other modes close the shape and fill with the
        // matching rule, convex mode using winding.
        if (mode == PolylineMode) {
            paint(path, false);
            return;
        }
        path.closeSubpath();
        path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        paint(path, true);
    }
    // Pictures are not written by this engine.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { unsupported_ = true; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        unsupported_ = true;
    }

    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        // Text needs an opaque solid pen colour, since the glyph outlines are filled with it.
        if (pen_.style() == Qt::NoPen || item.text().isEmpty()) {
            return;
        }
        if (!solidColour(pen_.brush())) {
            unsupported_ = true;
            return;
        }
        // A font given in points is converted at the device resolution: 10 pt at 1200 dpi is 10 ×
        // 1200 / 72 ≈ 166.7 pixels, rounded to 167, never below 1.
        const double pixelSize = fontPixels(item.font());
        QFont font = item.font();
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
        // Outlines as designed: hinting only bends them towards a screen's pixel grid.
        font.setHintingPreference(QFont::PreferNoHinting);
        // Glyph outlines are placed at the text origin, mapped to device pixels and filled as a
        // path in the pen colour with the fill operator rg.
        QPainterPath outline;
        outline.addText(origin, font, item.text());
        flushClip();
        appendColour(pen_.color(), "rg");
        appendPath(transform_.map(outline));
        content_ += "f\n";
        // Text space has y upwards, so the matrix flips y about the origin before the painter's
        // transform; the invisible text then lies over the filled outlines.
        const QTransform textMatrix = QTransform(1, 0, 0, -1, origin.x(), origin.y()) * transform_;
        // The layer's font size is the same rounded pixel size as the outlines, so its advances
        // line up with them.
        text_.show(content_, textMatrix, font, font.pixelSize(), item.text());
    }

    // Set by the device to its dots per inch; used to turn point sizes into pixels.
    int resolution = 1200;
    // PDF operators for the page in device pixels, read by SheetPdfDevice::finish after painting.
    QByteArray content_;
    pdf::TextLayer text_;
    // Once set it stays set, and the page is then not written by this engine.
    bool unsupported_ = false;

private:
    // Only a fully opaque solid brush counts as a plain colour.
    static bool solidColour(const QBrush& brush)
    {
        return brush.style() == Qt::SolidPattern && brush.color().alpha() == 255;
    }

    double fontPixels(const QFont& font) const
    {
        return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * resolution / 72.0;
    }

    void paint(const QPainterPath& path, bool fillable)
    {
        // A stroke needs a solid line of opaque solid colour and a fill an opaque solid brush; any
        // other pen or brush marks the page unsupported and draws nothing.
        const bool stroke = pen_.style() != Qt::NoPen;
        const bool fill = fillable && brush_.style() != Qt::NoBrush;
        if ((stroke && (pen_.style() != Qt::SolidLine || !solidColour(pen_.brush()))) ||
            (fill && !solidColour(brush_))) {
            unsupported_ = true;
            return;
        }
        if (!stroke && !fill) {
            return;
        }
        // The clip is flushed first because its Q would undo any colour or width set before it;
        // colour and width are therefore written again for every shape.
        flushClip();
        if (stroke) {
            appendColour(pen_.color(), "RG");
            // A cosmetic pen is measured in device pixels, whatever the painter's scale.
            const double scale =
                pen_.isCosmetic() ? 1.0 : std::sqrt(std::abs(transform_.determinant()));
            // Cosmetic widths are in device pixels with a minimum of one; other widths scale with
            // the painter by the square root of the transform's determinant: a scale of 2 gives √4
            // = 2, so width 0.5 becomes 1 pixel.
            pdf::appendNumber(content_,
                              std::max(pen_.widthF(), pen_.isCosmetic() ? 1.0 : 0.0) * scale);
            content_ += " w ";
            // Flat caps become butt caps (0), round 1, square 2; round and bevel joins are 1 and
            // 2, any other join miter (0).
            content_ += pen_.capStyle() == Qt::FlatCap    ? "0 J "
                        : pen_.capStyle() == Qt::RoundCap ? "1 J "
                                                          : "2 J ";
            content_ += pen_.joinStyle() == Qt::RoundJoin   ? "1 j\n"
                        : pen_.joinStyle() == Qt::BevelJoin ? "2 j\n"
                                                            : "0 j\n";
        }
        if (fill) {
            appendColour(brush_.color(), "rg");
        }
        // The path is mapped to device pixels here, so the content carries no matrix of its own.
        appendPath(transform_.map(path));
        const bool evenOdd = path.fillRule() == Qt::OddEvenFill;
        // B fills and strokes, f fills, S strokes; a star selects the even-odd rule.
        content_ += stroke && fill ? (evenOdd ? "B*\n" : "B\n")
                    : fill         ? (evenOdd ? "f*\n" : "f\n")
                                   : "S\n";
    }

    void appendColour(const QColor& colour, const char* op)
    {
        // Channels are written from 0 to 1 with three decimals; op is rg for the fill colour or RG
        // for the stroke colour.
        const QColor rgb = colour.toRgb();
        for (const double channel : {rgb.redF(), rgb.greenF(), rgb.blueF()}) {
            pdf::appendNumber(content_, channel, 3);
            content_ += ' ';
        }
        content_ += op;
        content_ += '\n';
    }

    void appendPoint(const QPointF& point, const char* op)
    {
        pdf::appendNumber(content_, point.x());
        content_ += ' ';
        pdf::appendNumber(content_, point.y());
        // op carries its own leading space or newline, so the points of a curve share one line.
        content_ += op;
    }

    void appendPath(const QPainterPath& path)
    {
        QPointF subpathStart;
        QPointF last;
        int subpathPoints = 0;
        // A subpath of more than two points that ends on its start is closed with h, so the stroke
        // joins there instead of leaving two caps; a rectangle's move and four lines back to the
        // corner qualify.
        auto closeIfReturned = [&] {
            if (subpathPoints > 2 && last == subpathStart) {
                content_ += "h\n";
            }
        };
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element element = path.elementAt(i);
            switch (element.type) {
                case QPainterPath::MoveToElement:
                    closeIfReturned();
                    subpathStart = last = element;
                    subpathPoints = 1;
                    appendPoint(element, " m\n");
                    break;
                case QPainterPath::LineToElement:
                    last = element;
                    ++subpathPoints;
                    appendPoint(element, " l\n");
                    break;
                // Qt stores a cubic as this element followed by two data elements; the three
                // points are written together with c and the data elements skipped.
                case QPainterPath::CurveToElement:
                    // A curve lacking its two data elements ends the path there, without closing.
                    if (i + 2 >= path.elementCount()) {
                        return;
                    }
                    appendPoint(element, " ");
                    appendPoint(path.elementAt(i + 1), " ");
                    last = path.elementAt(i + 2);
                    appendPoint(last, " c\n");
                    subpathPoints += 3;
                    i += 2;
                    break;
                // Already written with their curve.
                case QPainterPath::CurveToDataElement:
                    break;
            }
        }
        closeIfReturned();
    }

    // A clip is a saved graphics state: a new clip restores the state and saves it again.
    void closeClip()
    {
        if (clipOpen_) {
            content_ += "Q\n";
            clipOpen_ = false;
        }
    }
    void flushClip()
    {
        if (!clipChanged_) {
            return;
        }
        clipChanged_ = false;
        closeClip();
        // Without a painter or with clipping off, the restored state leaves drawing unclipped.
        if (painter() == nullptr || !painter()->hasClipping()) {
            return;
        }
        content_ += "q\n";
        clipOpen_ = true;
        // The clip path is in the painter's logical coordinates and is mapped through its
        // transform to device pixels.
        const QPainterPath clip = painter()->transform().map(painter()->clipPath());
        appendPath(clip);
        // W sets the clip from the path and n ends the path without painting it.
        content_ += clip.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n";
    }

    QPen pen_;
    QBrush brush_;
    QTransform transform_;
    bool clipChanged_ = false;
    bool clipOpen_ = false;
};

SheetPdfDevice::SheetPdfDevice(const QPageLayout& layout, int resolution)
    : layout_(layout), resolution_(resolution), engine_(std::make_unique<SheetPdfEngine>())
{
    // The engine needs the resolution to convert point-sized fonts.
    engine_->resolution = resolution;
}

SheetPdfDevice::~SheetPdfDevice() = default;

QPaintEngine* SheetPdfDevice::paintEngine() const
{
    return engine_.get();
}

int SheetPdfDevice::metric(PaintDeviceMetric metric) const
{
    // Sizes are the printable area, not the whole sheet, in pixels at the device resolution.
    const QRect paintRect = layout_.paintRectPixels(resolution_);
    const QRectF paintRectMm = layout_.paintRect(QPageLayout::Millimeter);
    switch (metric) {
        case PdmWidth:
            return paintRect.width();
        case PdmHeight:
            return paintRect.height();
        case PdmWidthMM:
            return qRound(paintRectMm.width());
        case PdmHeightMM:
            return qRound(paintRectMm.height());
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return resolution_;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The ratio is one, so this is the base scale alone.
            return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
}

std::optional<QByteArray> SheetPdfDevice::finish(const QString& title, const QString& creator) const
{
    // Any unsupported drawing rejects the whole page.
    if (engine_->unsupported_) {
        return std::nullopt;
    }
    pdf::FileBuilder file;
    // Object numbers are reserved first so the catalog, pages and page can refer to one another
    // before any of them is written.
    const int catalog = file.reserve();
    const int pages = file.reserve();
    const int page = file.reserve();

    // Device pixels, y downwards from the printable area's corner, become PDF points.
    const QRectF full = layout_.fullRectPoints();
    const QRectF printable = layout_.paintRect(QPageLayout::Point);
    QByteArray content;
    const double pointsPerPixel = 72.0 / resolution_;
    // The matrix scales pixels to points, flips y and moves the origin to the printable corner: at
    // 1200 dpi a pixel is 0.06 pt, and on an 842-point-high page with a 36-point top margin pixel
    // (0, 0) lands at y = 806.
    for (const double entry : {pointsPerPixel, 0.0, 0.0, -pointsPerPixel, printable.left(),
                               full.height() - printable.top()}) {
        pdf::appendNumber(content, entry, 4);
        content += ' ';
    }
    content += "cm\n";
    content += engine_->content_;
    const int contentObject = file.addStream(content);

    // Fonts are written only after all text was shown, since showing text is what adds characters
    // and fonts; the result names each /Qn the content uses.
    const QByteArray fonts = engine_->text_.writeFonts(file);
    QByteArray mediaBox;
    // The media box covers the full sheet in points, margins included.
    for (const double entry : {0.0, 0.0, full.width(), full.height()}) {
        pdf::appendNumber(mediaBox, entry);
        mediaBox += ' ';
    }
    file.setObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pages) + " 0 R >>");
    file.setObject(pages,
                   "<< /Type /Pages /Kids [" + QByteArray::number(page) + " 0 R] /Count 1 >>");
    file.setObject(page, "<< /Type /Page /Parent " + QByteArray::number(pages) +
                             " 0 R /MediaBox [" + mediaBox.trimmed() + "] /Contents " +
                             QByteArray::number(contentObject) + " 0 R /Resources << /Font <<" +
                             fonts + " >> >> >>");
    // The creation date is taken in UTC, which the Z after it marks.
    const QByteArray created =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    const int info = file.addObject(
        "<< /Title " + pdf::textString(title) + " /Creator " + pdf::textString(creator) +
        " /Producer " + pdf::textString(creator) + " /CreationDate (D:" + created + "Z) >>");
    return file.finish(catalog, info);
}

}  // namespace orvanta
