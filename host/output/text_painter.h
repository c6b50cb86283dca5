// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <memory>

typedef struct _cairo cairo_t;
typedef struct _PangoContext PangoContext;

namespace orvanta {

// Lays text out with pango in the context's units: shaped, bidirectional, with fallback fonts,
// its glyphs where the selectable text says they are. Metrics are not hinted, so that a line is
// as long at every scale.
class TextPainter {
public:
    explicit TextPainter(cairo_t* cr);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // Draws words with their baseline starting at (x, y), height units tall, in the family
    // named (a sans face by default), turned by rotationDegrees anticlockwise on the page.
    void draw(double x, double y, const QString& words, double height, bool bold = false,
              double rotationDegrees = 0, const QString& family = QString());

private:
    cairo_t* cr_;
    PangoContext* context_;
};

}  // namespace orvanta
