// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include "formats/drawing_file.h"
#include "model/drawing.h"

namespace orvanta {

inline constexpr qint64 kMaxPdfFileBytes = qint64(1) << 30;
// What printing one page may pull in from its file.
inline constexpr int kMaxPdfPageObjects = 200000;
inline constexpr qint64 kMaxPdfPageStreamBytes = qint64(256) << 20;
// A page whose content comes in several streams is joined unpacked, up to this size; a page of one
// stream lends it still packed, whatever it unpacks to.
inline constexpr qint64 kMaxPdfPageContentBytes = qint64(64) << 20;

// A PDF drawing set, read with libqpdf: one sheet per page, named by the pages' labels when the
// file gives every page a distinct one, else "Page N"; each sheet as large as its page's crop
// box, turned by the page's rotation. fd is the file already opened at path; it is read only as
// far as naming and sizing the pages needs, and not kept: printing a page opens the file again,
// checks that it is still the same file, and places the page, as it is, on the printed page.
DrawingLoad loadPdfDrawing(const QString& path, int fd);

// A file whose first kilobyte holds the PDF header.
extern const DrawingFormat kPdfFormat;

}  // namespace orvanta
