// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

#include <memory>

typedef struct _cairo_surface cairo_surface_t;

// The raster pictures a DXF drawing places, decoded for cairo: PNG and JPEG files only, each
// told by its first bytes, never by its name.

namespace orvanta::dxf {

// The most pixels one picture may have.
inline constexpr qint64 kMaxPicturePixels = 64 * 1024 * 1024;

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const;
};
using PictureSurface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// Why a picture could not be decoded.
enum class PictureProblem { None, Unreadable, TooLarge };

// The picture as a cairo image, or null with the problem when its bytes are no PNG or JPEG
// picture it can read, or one whose header declares more than kMaxPicturePixels: such a picture
// is refused by that size, before anything is decoded. A JPEG keeps its file as the image's own
// data, so that a PDF embeds it as it is.
PictureSurface decodePicture(const QByteArray& bytes, PictureProblem* problem = nullptr);

}  // namespace orvanta::dxf
