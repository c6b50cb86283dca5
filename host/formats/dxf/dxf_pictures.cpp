// SPDX-License-Identifier: Apache-2.0
#include "dxf_pictures.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string_view>

namespace orvanta::dxf {
namespace {

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};

const char* formatOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        return "png";
    }
    if (bytes.startsWith("\xff\xd8\xff")) {
        return "jpeg";
    }
    return nullptr;
}

quint32 bigEndian(const QByteArray& bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// The pixels the picture's header says it has, 0 where the header does not say.
qint64 declaredPixels(const QByteArray& bytes, const char* format)
{
    if (format == std::string_view("png")) {
        // The IHDR chunk comes first: its width and height follow the signature and its header.
        return bytes.size() >= 24 ? qint64(bigEndian(bytes, 16, 4)) * bigEndian(bytes, 20, 4) : 0;
    }
    // A JPEG's frame header (SOFn, but for the markers that share those numbers) holds its size.
    for (qsizetype at = 2; at + 9 <= bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) != 0xff) {
            return 0;
        }
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
            marker != 0xcc) {
            return qint64(bigEndian(bytes, at + 5, 2)) * bigEndian(bytes, at + 7, 2);
        }
        at += 2 + bigEndian(bytes, at + 2, 2);
    }
    return 0;
}

}  // namespace

void SurfaceRelease::operator()(cairo_surface_t* surface) const
{
    cairo_surface_destroy(surface);
}

PictureSurface decodePicture(const QByteArray& bytes, PictureProblem* problem)
{
    PictureProblem unused = PictureProblem::None;
    PictureProblem& said = problem != nullptr ? *problem : unused;
    said = PictureProblem::Unreadable;
    const char* format = formatOf(bytes);
    if (format == nullptr) {
        return nullptr;
    }
    if (declaredPixels(bytes, format) > kMaxPicturePixels) {
        said = PictureProblem::TooLarge;
        return nullptr;
    }
    // Only the loader of the format the bytes begin as: no other loader sees them.
    const std::unique_ptr<GdkPixbufLoader, GObjectRelease> loader(
        gdk_pixbuf_loader_new_with_type(format, nullptr));
    if (!loader) {
        return nullptr;
    }
    const bool read =
        gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.constData()),
                                static_cast<gsize>(bytes.size()), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (!read || !closed || pixbuf == nullptr) {
        return nullptr;
    }
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    if (qint64(width) * height > kMaxPicturePixels) {
        said = PictureProblem::TooLarge;
        return nullptr;
    }
    if (width <= 0 || height <= 0 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        (channels != 3 && channels != 4)) {
        return nullptr;
    }
    PictureSurface surface(cairo_image_surface_create(
        channels == 4 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    // gdk-pixbuf keeps bytes R, G, B (A), not premultiplied; cairo native-endian words of
    // premultiplied A, R, G, B.
    cairo_surface_flush(surface.get());
    const guchar* from = gdk_pixbuf_read_pixels(pixbuf);
    const int fromStride = gdk_pixbuf_get_rowstride(pixbuf);
    unsigned char* to = cairo_image_surface_get_data(surface.get());
    const int toStride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        const guchar* in = from + qint64(y) * fromStride;
        auto* out = reinterpret_cast<quint32*>(to + qint64(y) * toStride);
        for (int x = 0; x < width; ++x, in += channels) {
            const quint32 alpha = channels == 4 ? in[3] : 255;
            const auto premultiplied = [alpha](guchar c) { return (c * alpha + 127) / 255; };
            out[x] = alpha << 24 | premultiplied(in[0]) << 16 | premultiplied(in[1]) << 8 |
                     premultiplied(in[2]);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    said = PictureProblem::None;
    if (format == std::string_view("jpeg")) {
        // The surface owns its copy of the file from here on, and frees it with itself.
        auto kept = std::make_unique<QByteArray>(bytes);
        const auto* data = reinterpret_cast<const unsigned char*>(kept->constData());
        const auto size = static_cast<unsigned long>(kept->size());
        if (cairo_surface_set_mime_data(
                surface.get(), CAIRO_MIME_TYPE_JPEG, data, size,
                [](void* owned) { delete static_cast<QByteArray*>(owned); },
                kept.get()) == CAIRO_STATUS_SUCCESS) {
            kept.release();
        }
    }
    return surface;
}

}  // namespace orvanta::dxf
