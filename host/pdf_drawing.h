// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QIODevice>

#include <memory>

#include "drawing.h"

namespace orvanta {

inline constexpr qint64 kMaxPdfFileBytes = qint64(1) << 30;

// A PDF drawing set: one sheet per page, named by the pages' labels when the file gives every
// page a distinct one, else "Page N"; each sheet as large as its page's crop box, turned by the
// page's rotation. The file stays open, read only as far as naming and sizing the pages needs;
// a page's content is read when the sheet is drawn.
DrawingLoad loadPdfDrawing(std::unique_ptr<QIODevice> file);

}  // namespace orvanta
