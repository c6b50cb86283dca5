// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

typedef struct _cairo cairo_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoRectangle PangoRectangle;

namespace orvanta {

class CoveredArea;

// What the texts of one page may hold in all, whatever drew them: laying out more costs a page
// more than a moment.
inline constexpr qsizetype kMaxSheetCharacters = 200000;

// Lays text out with pango in the context's units: shaped, bidirectional, with fallback fonts,
// its glyphs where the selectable text says they are. Metrics are not hinted, so that a line is
// as long at every scale.
// How a block of text is set: its face and size, how it is slanted, stretched and wrapped, and
// where the point it is set at lies on it.
struct TextSetting {
    QString family;          // a sans face when empty
    double capHeight = 2.5;  // of its capitals, in the context's units
    double widthFactor = 1;
    double obliqueDegrees = 0;
    double wrapWidth = 0;  // 0: lines break only where the words do
    double lineSpacing = 1;
    double horizontal = 0;  // the share of its width left of the point: 0, 0.5 or 1
    enum class Vertical { Baseline, Bottom, Middle, Top } vertical = Vertical::Baseline;
    bool middleOfBox = false;  // Middle measures the whole block, not the first line's capitals
    // > 0: set from the point to this width, stretched; its height grows alike only where it
    // keeps its shape.
    double fitWidth = 0;
    bool fitKeepsShape = false;
    bool markup = false;  // words are pango markup
    // > 0, with a wrap width: lines fill a column this high before the next, which stands the
    // wrap width and the gutter to the right.
    double columnHeight = 0;
    double columnGutter = 0;
};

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

    // Draws words set as setting says at the origin, y down; lines stack downwards.
    void draw(const QString& words, const TextSetting& setting);

    // Adds where each text drawn from now on puts ink on the page to covered, in the ink
    // given (InkKey, covered_area.h).
    void reportInkTo(CoveredArea* covered, std::uint32_t ink)
    {
        covered_ = covered;
        ink_ = ink;
    }

private:
    // Adds the ink of a layout or line shown at the current point to covered_, if any: ink
    // is relative to that point, in layout units.
    void coverInk(const PangoRectangle& ink);
    // Shows the layout's lines in columns pitch apart, each at most columnHeight high, the
    // first with its top left at (left, top); layout units.
    void showInColumns(PangoLayout* layout, double left, double top, double pitch,
                       double columnHeight);
    void tellPangoTheScale();

    cairo_t* cr_;
    PangoContext* context_;
    // One layout for every setting's text, its font changed only when the setting's is: a sheet
    // of many short texts spends its time there otherwise.
    PangoLayout* layout_ = nullptr;
    QString layoutFamily_;  // of the layout's font
    CoveredArea* covered_ = nullptr;
    std::uint32_t ink_ = 0;
};

}  // namespace orvanta
