// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

#include "formats/drawing_file.h"
#include "model/drawing.h"

namespace orvanta {

inline constexpr qint64 kMaxDrawingFileBytes = 16 * 1024 * 1024;

// Reads the host's own JSON drawing.
DrawingLoad parseDrawing(const QByteArray& json);

// JSON (or nothing at all: an empty file is a drawing with nothing in it).
extern const DrawingFormat kOwnDrawingFormat;

}  // namespace orvanta
