// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

#include "formats/drawing_file.h"
#include "model/drawing.h"

namespace orvanta {

inline constexpr qint64 kMaxSvgFileBytes = 64 * 1024 * 1024;
// librsvg keeps every element in memory, about 1.5 KiB each: a sheet of more is refused, so that
// a page never costs the host more than a few hundred MiB.
inline constexpr qsizetype kMaxSvgElements = 150000;

// Whether text (already inflated when it was gzip-compressed) is XML whose root element is svg.
bool isSvgDocument(const QByteArray& xml);

// An SVG drawing, drawn with librsvg: one sheet named by the document's <title>, else by
// fallbackName, as large as its width and height (CSS units: 1 in = 25.4 mm = 96 px) or, without
// them, its viewBox. Files it refers to are read from sourcePath's folder or below when it is
// printed; an SVG with no sourcePath reaches no file at all.
DrawingLoad loadSvgDrawing(const QByteArray& xml, const QString& fallbackName,
                           const QString& sourcePath = QString());

// XML, in UTF-8 or UTF-16, or gzip-compressed data, read as an SVG sheet named by the file.
extern const DrawingFormat kSvgFormat;

}  // namespace orvanta
