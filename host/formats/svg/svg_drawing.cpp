// SPDX-License-Identifier: Apache-2.0
#include "svg_drawing.h"

#include <QXmlStreamReader>

// GIO names a structure member "signals", which Qt defines as a keyword of its own.
#undef signals
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "formats/svg/svg_resources.h"
#include "model/sheet_size_codes.h"

namespace orvanta {
namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kCssPixelsPerInch = 96.0;

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Handle = std::unique_ptr<RsvgHandle, GObjectRelease>;

struct ErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};

// Parses the SVG with references resolved against base (none when it is empty). Null with the
// library's reason when the document is not one librsvg can draw.
Handle parse(const QByteArray& xml, const QString& base, QString* why)
{
    Handle handle(rsvg_handle_new_with_flags(RSVG_HANDLE_FLAGS_NONE));
    rsvg_handle_set_dpi(handle.get(), kCssPixelsPerInch);
    if (!base.isEmpty()) {
        const std::unique_ptr<GFile, GObjectRelease> file(
            g_file_new_for_path(base.toUtf8().constData()));
        rsvg_handle_set_base_gfile(handle.get(), file.get());
    }
    const std::unique_ptr<GInputStream, GObjectRelease> stream(
        g_memory_input_stream_new_from_data(xml.constData(), xml.size(), nullptr));
    GError* error = nullptr;
    if (!rsvg_handle_read_stream_sync(handle.get(), stream.get(), nullptr, &error)) {
        const std::unique_ptr<GError, ErrorRelease> owned(error);
        *why = QStringLiteral("the SVG file is damaged: %1")
                   .arg(owned ? QString::fromUtf8(owned->message) : QStringLiteral("unreadable"));
        return nullptr;
    }
    return handle;
}

// A length in millimetres; none for a percentage, which says nothing of the size.
std::optional<double> lengthMm(const RsvgLength& length)
{
    double mmPerUnit = 0.0;
    switch (length.unit) {
        case RSVG_UNIT_PX:
            mmPerUnit = kMmPerInch / kCssPixelsPerInch;
            break;
        case RSVG_UNIT_IN:
            mmPerUnit = kMmPerInch;
            break;
        case RSVG_UNIT_CM:
            mmPerUnit = 10.0;
            break;
        case RSVG_UNIT_MM:
            mmPerUnit = 1.0;
            break;
        case RSVG_UNIT_PT:
            mmPerUnit = kMmPerInch / 72.0;
            break;
        case RSVG_UNIT_PC:
            mmPerUnit = kMmPerInch / 6.0;
            break;
        case RSVG_UNIT_EM:  // of the default 16-pixel font
            mmPerUnit = 16.0 * kMmPerInch / kCssPixelsPerInch;
            break;
        case RSVG_UNIT_EX:
            mmPerUnit = 8.0 * kMmPerInch / kCssPixelsPerInch;
            break;
        default:
            return std::nullopt;
    }
    const double mm = length.length * mmPerUnit;
    if (!std::isfinite(mm) || !(mm > 0.0)) {
        return std::nullopt;
    }
    return mm;
}

// The sheet's size: width and height (CSS units, 96 px to the inch), or without them the
// viewBox in pixels; a missing width or height is the viewBox's, scaled as the other one is.
std::optional<QSizeF> sizeMm(RsvgHandle* handle)
{
    gboolean hasWidth = FALSE;
    gboolean hasHeight = FALSE;
    gboolean hasViewBox = FALSE;
    RsvgLength width{};
    RsvgLength height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height,
                                         &hasViewBox, &viewBox);
    const std::optional<double> widthMm = hasWidth ? lengthMm(width) : std::nullopt;
    const std::optional<double> heightMm = hasHeight ? lengthMm(height) : std::nullopt;
    if (widthMm && heightMm) {
        return QSizeF(*widthMm, *heightMm);
    }
    if (!hasViewBox || !(viewBox.width > 0) || !(viewBox.height > 0)) {
        return std::nullopt;
    }
    const QSizeF box(viewBox.width * kMmPerInch / kCssPixelsPerInch,
                     viewBox.height * kMmPerInch / kCssPixelsPerInch);
    const double scale = widthMm    ? *widthMm / box.width()
                         : heightMm ? *heightMm / box.height()
                                    : 1.0;
    const QSizeF size = box * scale;
    if (!std::isfinite(size.width()) || !std::isfinite(size.height())) {
        return std::nullopt;
    }
    return size;
}

// The document's own <title>, a child of its root.
QString titleOf(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement()) {
        return {};
    }
    while (reader.readNextStartElement()) {
        if (reader.name() == u"title") {
            return reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
        }
        reader.skipCurrentElement();
    }
    return {};
}

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// Whether anything the drawing puts on paper lands where the page shows it, as a person would
// see it: the part of the sheet within cr's clip drawn again small, and any pixel other than
// the paper's white counted.
bool showsInk(RsvgHandle* handle, const RsvgRectangle& viewport, cairo_t* cr)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const QRectF shown =
        QRectF(QPointF(x1, y1), QPointF(x2, y2))
            .intersected(QRectF(viewport.x, viewport.y, viewport.width, viewport.height));
    if (shown.isEmpty()) {
        return false;
    }
    constexpr double kLongerSidePixels = 256;
    const double scale = kLongerSidePixels / std::max(shown.width(), shown.height());
    const int width = std::max(1, static_cast<int>(std::ceil(shown.width() * scale)));
    const int height = std::max(1, static_cast<int>(std::ceil(shown.height() * scale)));
    const std::unique_ptr<cairo_surface_t, SurfaceRelease> image(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    const std::unique_ptr<cairo_t, ContextRelease> small(cairo_create(image.get()));
    cairo_scale(small.get(), scale, scale);
    cairo_translate(small.get(), -shown.x(), -shown.y());
    // The image's last pixels reach a little past what is shown: they count for nothing.
    cairo_rectangle(small.get(), shown.x(), shown.y(), shown.width(), shown.height());
    cairo_clip(small.get());
    if (!rsvg_handle_render_document(handle, small.get(), &viewport, nullptr)) {
        return true;  // what cannot be judged is not called blank
    }
    cairo_surface_flush(image.get());
    const unsigned char* pixels = cairo_image_surface_get_data(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    if (pixels == nullptr) {
        return true;
    }
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const quint32*>(pixels + y * stride);
        for (int x = 0; x < width; ++x) {
            // Premultiplied: over white paper a channel shows as itself plus the paper that
            // shows through.
            const quint32 pixel = row[x];
            const quint32 alpha = pixel >> 24;
            const quint32 through = 255 - alpha;
            const bool white = ((pixel >> 16) & 0xff) + through >= 255 &&
                               ((pixel >> 8) & 0xff) + through >= 255 &&
                               (pixel & 0xff) + through >= 255;
            if (!white) {
                return true;
            }
        }
    }
    return false;
}

class SvgArtwork : public SheetArtwork {
public:
    SvgArtwork(QByteArray xml, QString path, QSizeF sizeMm)
        : xml_(std::move(xml)),
          path_(std::move(path)),
          sizeMm_(sizeMm),
          refersToFiles_(!path_.isEmpty() && SvgResourceMirror::refersToFiles(xml_))
    {}

    bool draw(cairo_t* cr, QString* why, QStringList* warnings) const override
    {
        // What the drawing refers to is read now, from its folder as it is when printed; a
        // drawing that refers to no file needs no private folder.
        std::optional<SvgResourceMirror> resources;
        if (refersToFiles_) {
            resources.emplace(xml_, path_);
        }
        const Handle handle = parse(xml_, resources ? resources->basePath() : QString(), why);
        if (!handle) {
            return false;
        }
        if (resources && warnings != nullptr) {
            *warnings << resources->leftOut();
        }
        const RsvgRectangle viewport{0, 0, sizeMm_.width(), sizeMm_.height()};
        GError* error = nullptr;
        if (!rsvg_handle_render_document(handle.get(), cr, &viewport, &error)) {
            const std::unique_ptr<GError, ErrorRelease> owned(error);
            *why = QStringLiteral("the SVG file cannot be drawn: %1")
                       .arg(owned ? QString::fromUtf8(owned->message) : QStringLiteral("?"));
            return false;
        }
        if (warnings != nullptr && !showsInk(handle.get(), viewport, cr)) {
            *warnings << QStringLiteral("printed blank: nothing of the drawing lands on the paper");
        }
        return true;
    }

private:
    QByteArray xml_;
    QString path_;
    QSizeF sizeMm_;
    bool refersToFiles_;
};

}  // namespace

bool isSvgDocument(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    return reader.readNextStartElement() && reader.name() == u"svg";
}

// Start tags, counted from the bytes without parsing: every '<' that opens an element.
static qsizetype elementCount(const QByteArray& xml)
{
    qsizetype count = 0;
    for (qsizetype at = xml.indexOf('<'); at >= 0 && at + 1 < xml.size();
         at = xml.indexOf('<', at + 1)) {
        // In UTF-16 a NUL byte stands between '<' and the name's first letter.
        char next = xml[at + 1];
        if (next == '\0' && at + 2 < xml.size()) {
            next = xml[at + 2];
        }
        count += (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') || next == '_' ||
                 (static_cast<unsigned char>(next) >= 0x80);
    }
    return count;
}

DrawingLoad loadSvgDrawing(const QByteArray& xml, const QString& fallbackName,
                           const QString& sourcePath)
{
    if (const qsizetype elements = elementCount(xml); elements > kMaxSvgElements) {
        return DrawingLoad::failed(
            QStringLiteral("the SVG file has %1 elements, more than the %2 a sheet may hold")
                .arg(elements)
                .arg(kMaxSvgElements));
    }
    QString why;
    // Opening reads nothing the document refers to; that is left to printing.
    const Handle handle = parse(xml, QString(), &why);
    if (!handle) {
        return DrawingLoad::failed(why);
    }
    const std::optional<QSizeF> size = sizeMm(handle.get());
    if (!size) {
        return DrawingLoad::failed(QStringLiteral("the SVG file gives no size"));
    }
    const QString title = titleOf(xml);
    Sheet sheet;
    sheet.name = title.isEmpty() ? fallbackName : title;
    sheet.sizeMm = *size;
    sheet.sizeCode = sheetSizeCode(*size);
    sheet.artwork = std::make_shared<SvgArtwork>(xml, sourcePath, *size);
    Drawing drawing;
    drawing.sheets.append(std::move(sheet));
    return {std::move(drawing), {}};
}

}  // namespace orvanta
