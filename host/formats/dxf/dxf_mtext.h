// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include "formats/dxf/dxf_looks.h"

// MTEXT's inline codes turned into pango markup, so that the words print as they were written.

namespace orvanta {

// The markup of MTEXT words whose capitals stand height tall: paragraphs (\P) as lines, fonts
// (\f, \F, with bold and italic on and off), heights (\H), colours (\C by index, 256 and 0 the
// given by-layer and by-block colours; \c by value), underlines, overlines and strokes through
// on and off, stacked fractions (\S) as a numerator over a denominator, %%d, %%p and %%c, and
// the caret codes ^I, ^J and "^ "; codes that set widths, spacing or alignment are removed.
QString mtextMarkup(const QString& words, double height, const Rgb& byLayer = aciColour(7),
                    const Rgb& byBlock = aciColour(7));

}  // namespace orvanta
