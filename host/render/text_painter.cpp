// SPDX-License-Identifier: Apache-2.0
#include "text_painter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "render/covered_area.h"
#include "render/page_strokes.h"

namespace orvanta {
namespace {

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct FontRelease {
    void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};

// Text is laid out at this em, in units of its own, and scaled to its size: pango keeps glyph
// positions in whole 1/1024ths of a unit and the font engine fails below a size, so a layout
// in the drawing's units would pile the letters of small text onto one spot or fail the page.
constexpr double kLayoutEm = 256;

// The face text is laid out in, at the layout's em: the family named, a sans face when none is.
std::unique_ptr<PangoFontDescription, FontRelease> layoutFont(const QString& family)
{
    std::unique_ptr<PangoFontDescription, FontRelease> font(pango_font_description_from_string(
        family.isEmpty() ? "DejaVu Sans" : family.toUtf8().constData()));
    pango_font_description_set_absolute_size(font.get(), kLayoutEm * PANGO_SCALE);
    return font;
}

}  // namespace

TextPainter::TextPainter(cairo_t* cr) : cr_(cr), context_(pango_cairo_create_context(cr))
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
}

void TextPainter::tellPangoTheScale()
{
    // Pango is told how large the text comes out, not how the page turns or stretches it: it
    // would place the glyphs of text that a block stretches for a page that does not. Never
    // smaller than a point a unit: the font's lines (underline, strike through) are measured
    // at that size, and at a few points an em they round to a thickness of their own.
    cairo_matrix_t page;
    cairo_get_matrix(cr_, &page);
    const double scale = std::max(std::sqrt(std::abs(page.xx * page.yy - page.xy * page.yx)), 1.0);
    const PangoMatrix uniform{scale, 0, 0, scale, 0, 0};
    pango_context_set_matrix(context_, &uniform);
}

TextPainter::~TextPainter()
{
    if (layout_ != nullptr) {
        g_object_unref(layout_);
    }
    g_object_unref(context_);
}

void TextPainter::draw(double x, double y, const QString& words, double height, bool bold,
                       double rotationDegrees, const QString& family)
{
    if (!(height > 0) || !std::isfinite(height)) {
        return;
    }
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    cairo_rotate(cr_, -rotationDegrees * M_PI / 180.0);
    cairo_scale(cr_, height / kLayoutEm, height / kLayoutEm);
    tellPangoTheScale();
    const std::unique_ptr<PangoLayout, GObjectRelease> layout(pango_layout_new(context_));
    const std::unique_ptr<PangoFontDescription, FontRelease> font = layoutFont(family);
    pango_font_description_set_weight(font.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout.get(), font.get());
    const QByteArray text = words.toUtf8();
    pango_layout_set_text(layout.get(), text.constData(), static_cast<int>(text.size()));
    const double baseline = pango_layout_get_baseline(layout.get()) / double(PANGO_SCALE);
    cairo_move_to(cr_, 0, -baseline);
    if (covered_ != nullptr) {
        PangoRectangle ink;
        pango_layout_get_extents(layout.get(), &ink, nullptr);
        coverInk(ink);
    }
    pango_cairo_show_layout(cr_, layout.get());
    cairo_new_path(cr_);
    cairo_restore(cr_);
}

void TextPainter::draw(const QString& words, const TextSetting& setting)
{
    // A sans face's capitals stand about 0.7 of its em.
    constexpr double kEmPerCapHeight = 1.4;
    const double size = setting.capHeight * kEmPerCapHeight;
    if (!(size > 0) || !std::isfinite(size)) {
        return;
    }
    // Layout units: the text's em is kLayoutEm of them.
    const double unit = size / kLayoutEm;
    cairo_save(cr_);
    const cairo_matrix_t slant{1, 0, -std::tan(setting.obliqueDegrees * M_PI / 180), 1, 0, 0};
    cairo_transform(cr_, &slant);
    if (setting.widthFactor > 0) {
        cairo_scale(cr_, setting.widthFactor, 1);
    }
    cairo_scale(cr_, unit, unit);
    tellPangoTheScale();
    const bool fresh = layout_ == nullptr;
    if (fresh) {
        layout_ = pango_layout_new(context_);
    }
    PangoLayout* const layout = layout_;
    if (fresh || setting.family != layoutFamily_) {
        pango_layout_set_font_description(layout, layoutFont(setting.family).get());
        layoutFamily_ = setting.family;
    }
    const QByteArray text = words.toUtf8();
    if (!setting.markup || !pango_parse_markup(text.constData(), static_cast<int>(text.size()), 0,
                                               nullptr, nullptr, nullptr, nullptr)) {
        pango_layout_set_attributes(layout, nullptr);
        pango_layout_set_text(layout, text.constData(), static_cast<int>(text.size()));
    } else {
        pango_layout_set_markup(layout, text.constData(), static_cast<int>(text.size()));
    }
    pango_layout_set_width(layout, -1);
    pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
    pango_layout_set_line_spacing(layout, 0);
    // Wrapping is measured before the stretch.
    const double wrapWidth =
        setting.wrapWidth / (setting.widthFactor > 0 ? setting.widthFactor : 1) / unit;
    if (wrapWidth > 0) {
        constexpr double kWidest = 1e6;  // layout units: hundreds of lines' worth
        pango_layout_set_width(layout,
                               static_cast<int>(std::min(wrapWidth, kWidest) * PANGO_SCALE));
        // Lines break between words only, as CAD programs wrap: a word wider than the box
        // stands out of it whole.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        pango_layout_set_alignment(layout, setting.horizontal >= 1  ? PANGO_ALIGN_RIGHT
                                           : setting.horizontal > 0 ? PANGO_ALIGN_CENTER
                                                                    : PANGO_ALIGN_LEFT);
    }
    if (setting.lineSpacing > 0 && setting.lineSpacing != 1) {
        pango_layout_set_line_spacing(layout, static_cast<float>(setting.lineSpacing));
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double width = wrapWidth > 0 ? wrapWidth : logical.width / double(PANGO_SCALE);
    const double columnHeight = setting.columnHeight / unit;
    const bool inColumns =
        wrapWidth > 0 && columnHeight > 0 && logical.height / double(PANGO_SCALE) > columnHeight;
    const double height = inColumns ? columnHeight : logical.height / double(PANGO_SCALE);
    const double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
    double top = -baseline;
    switch (setting.vertical) {
        case TextSetting::Vertical::Baseline:
            break;
        case TextSetting::Vertical::Bottom:
            top = -height;
            break;
        case TextSetting::Vertical::Middle:
            top = setting.middleOfBox ? -height / 2 : -baseline + setting.capHeight / unit / 2;
            break;
        case TextSetting::Vertical::Top:
            top = setting.middleOfBox ? 0 : -baseline + setting.capHeight / unit;
            break;
    }
    if (setting.fitWidth > 0 && width > 0) {
        const double natural = width * unit * (setting.widthFactor > 0 ? setting.widthFactor : 1);
        const double stretch = setting.fitWidth / natural;
        if (std::isfinite(stretch) && stretch > 0) {
            cairo_scale(cr_, stretch, setting.fitKeepsShape ? stretch : 1);
        }
    }
    if (inColumns) {
        showInColumns(layout, -setting.horizontal * width, top,
                      width + setting.columnGutter /
                                  (setting.widthFactor > 0 ? setting.widthFactor : 1) / unit,
                      columnHeight);
    } else {
        cairo_move_to(cr_, -setting.horizontal * width, top);
        if (covered_ != nullptr) {
            PangoRectangle ink;
            pango_layout_get_extents(layout, &ink, nullptr);
            coverInk(ink);
        }
        pango_cairo_show_layout(cr_, layout);
    }
    cairo_new_path(cr_);
    cairo_restore(cr_);
}

void TextPainter::coverInk(const PangoRectangle& ink)
{
    // Around the glyphs' own outlines, for what smoothing their edges reaches.
    constexpr double kInkMarginPt = 0.5;
    double x = 0, y = 0;
    cairo_get_current_point(cr_, &x, &y);
    const double left = x + ink.x / double(PANGO_SCALE);
    const double top = y + ink.y / double(PANGO_SCALE);
    covered_->add(deviceBoxOf(cr_, left, top, left + ink.width / double(PANGO_SCALE),
                              top + ink.height / double(PANGO_SCALE))
                      .grownBy(kInkMarginPt),
                  ink_);
}

void TextPainter::showInColumns(PangoLayout* layout, double left, double top, double pitch,
                                double columnHeight)
{
    // Column 1 fills first: a line that would reach below a column starts the next one, at
    // its top.
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int column = 0;
    double columnTop = 0;  // where the column's first line starts, in the layout
    do {
        PangoRectangle line;
        pango_layout_iter_get_line_extents(iter, nullptr, &line);
        const double lineTop = line.y / double(PANGO_SCALE);
        const double lineBottom = (line.y + line.height) / double(PANGO_SCALE);
        if (lineBottom - columnTop > columnHeight && lineTop > columnTop) {
            ++column;
            columnTop = lineTop;
        }
        const double baseline = pango_layout_iter_get_baseline(iter) / double(PANGO_SCALE);
        cairo_move_to(cr_, left + column * pitch + line.x / double(PANGO_SCALE),
                      top + baseline - columnTop);
        if (covered_ != nullptr) {
            PangoRectangle ink;
            pango_layout_line_get_extents(pango_layout_iter_get_line_readonly(iter), &ink, nullptr);
            coverInk(ink);
        }
        pango_cairo_show_layout_line(cr_, pango_layout_iter_get_line_readonly(iter));
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

}  // namespace orvanta
