// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// MTEXT's inline codes turned into pango markup, so that the words print as they were written.

namespace orvanta {

// The markup of MTEXT words whose capitals stand height tall: paragraphs (\P) as lines, fonts
// (\f, \F), heights (\H), colours (\C by index, \c by value), underlines, overlines and strokes
// through, and stacked fractions (\S) as a numerator over a denominator; codes that set widths,
// spacing or alignment are removed.
QString mtextMarkup(const QString& words, double height);

}  // namespace orvanta
