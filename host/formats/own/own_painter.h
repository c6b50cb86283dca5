// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include "model/drawing.h"
#include "render/text_painter.h"

typedef struct _cairo cairo_t;

namespace orvanta {

// What one page of the host's own drawing may hold; a sheet over these is refused with the
// reason, so that no drawing within the file limits costs a page more than a moment.
inline constexpr qsizetype kMaxItemsPerSheet = 1000000;
inline constexpr qsizetype kMaxTextCharacters = 10000;  // in one text

// Draws the host's own sheet in its millimetres: its frame, a title block naming the document
// and the sheet, and its items, lines 0.25 mm wide on paper. Text is laid out with pango and
// stays text. What lies wholly outside the sheet is not drawn. False with the reason when the
// sheet holds more than a page may.
bool paintOwnSheet(cairo_t* cr, const Sheet& sheet, const QString& documentTitle, QString* why);

}  // namespace orvanta
