// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QList>
#include <QtGlobal>

typedef struct _cairo cairo_t;

// How DXF entities look on paper: colours by index or by value, and dash patterns.

namespace orvanta {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// The colour an ACI index prints in: 7 (and 0 or 255, which paper shows alike) is black.
Rgb aciColour(int index);

// A true colour, 0xRRGGBB.
Rgb trueColour(quint32 value);

// Sets a linetype's dashes on the context, each length multiplied by scale: a dash for a positive
// length, a gap for a negative one, a dot for zero. An empty pattern, or one with no gap, is a
// continuous line. The pattern starts with its first element at phase (in pattern units).
void setDashes(cairo_t* cr, const QList<double>& pattern, double scale, double phase = 0);

}  // namespace orvanta
