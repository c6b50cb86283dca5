// SPDX-License-Identifier: Apache-2.0
#include "own_painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "render/cairo_page.h"
#include "render/text_painter.h"

namespace orvanta {
namespace {

// The inner frame sits this far inside the sheet's edge, and the title block's right and bottom
// sides sit against that frame.
constexpr double kFrameInsetMm = 10.0;
constexpr double kLineWidthMm = 0.25;

// Text stays legible on large sheets printed small.
double textHeightMm(const Sheet& sheet)
{
    // A sheet's height over 60 sets the text height, but never below 5 mm: A0 at 841 mm gives
    // about 14 mm, while A4 at 297 mm gives 4.95 mm, so it gets 5 mm.
    return std::max(5.0, sheet.sizeMm.height() / 60.0);
}

bool outside(const QRectF& bounds, const QSizeF& sheetMm)
{
    // Normalising lets a line drawn right to left or bottom to top count as a rectangle. Growing
    // it by 1 mm gives a purely horizontal or vertical line some area, since QRectF::intersects
    // reports no overlap for a rectangle of zero width or height.
    return !bounds.normalized().adjusted(-1, -1, 1, 1).intersects(QRectF(QPointF(0, 0), sheetMm));
}

// Lines, rectangles and circles are only added to cairo's current path, so they are stroked
// together later, by the text case or by the caller.
struct ItemPainter {
    cairo_t* cr;
    TextPainter& text;
    QSizeF sheetMm;
    double textHeight;

    void operator()(const LineItem& line) const
    {
        if (!outside(QRectF(line.from, line.to), sheetMm)) {
            cairo_move_to(cr, line.from.x(), line.from.y());
            cairo_line_to(cr, line.to.x(), line.to.y());
        }
    }
    void operator()(const RectItem& rect) const
    {
        if (!outside(rect.rect, sheetMm)) {
            cairo_rectangle(cr, rect.rect.x(), rect.rect.y(), rect.rect.width(),
                            rect.rect.height());
        }
    }
    void operator()(const CircleItem& circle) const
    {
        // A negative radius is taken as its magnitude, drawing the same circle.
        const double r = std::abs(circle.radius);
        // The circle is skipped when its outline can never touch the sheet: its bounding box
        // misses the sheet, or the sheet lies wholly inside it.
        if (outside(QRectF(circle.centre - QPointF(r, r), QSizeF(2 * r, 2 * r)), sheetMm) ||
            enclosesSheet(circle.centre, r)) {
            return;
        }
        // A new sub-path keeps the arc or polygon from being joined to the previous item's end
        // point by a straight line.
        cairo_new_sub_path(cr);
        if (r < kLargestArcMm) {
            cairo_arc(cr, circle.centre.x(), circle.centre.y(), r, 0, 2 * M_PI);
            return;
        }
        // cairo follows an arc in pieces as short as the page's tolerance: one kilometres
        // across would take millions. So large a circle is all but straight across a sheet.
        for (int i = 0; i < kLargeArcPieces; ++i) {
            const double angle = 2 * M_PI * i / kLargeArcPieces;
            cairo_line_to(cr, circle.centre.x() + r * std::cos(angle),
                          circle.centre.y() + r * std::sin(angle));
        }
        cairo_close_path(cr);
    }
    // Whether the sheet lies wholly inside the circle, clear of its outline.
    bool enclosesSheet(const QPointF& centre, double r) const
    {
        const double dx = std::max(std::abs(centre.x()), std::abs(centre.x() - sheetMm.width()));
        const double dy = std::max(std::abs(centre.y()), std::abs(centre.y() - sheetMm.height()));
        // All four corners must be at least 1 mm inside the radius. For a 420 by 297 sheet with
        // the centre at the origin, the far corner is about 514.4 mm away, so a radius of 600
        // skips the circle.
        return std::hypot(dx, dy) < r - 1;
    }
    static constexpr double kLargestArcMm = 1e6;
    static constexpr int kLargeArcPieces = 4096;
    void operator()(const TextItem& item) const
    {
        // Shapes gathered so far are stroked first, so that the text does not take them along.
        cairo_stroke(cr);
        text.draw(item.position.x(), item.position.y(), item.words, textHeight);
    }
};

// Why the sheet holds more than a page may, or empty.
QString overTheBounds(const Sheet& sheet)
{
    // The item count is checked first, then each text's length, then the sheet's total characters;
    // the first limit passed is the reason returned.
    if (sheet.items.size() > kMaxItemsPerSheet) {
        return QStringLiteral("sheet \"%1\" has %2 items, more than the %3 a page may hold")
            .arg(sheet.name)
            .arg(sheet.items.size())
            .arg(kMaxItemsPerSheet);
    }
    qsizetype characters = 0;
    for (const DrawingItem& item : sheet.items) {
        if (const auto* text = std::get_if<TextItem>(&item)) {
            if (text->words.size() > kMaxTextCharacters) {
                return QStringLiteral(
                           "sheet \"%1\" has a text of %2 characters, more than the %3 "
                           "one text may hold")
                    .arg(sheet.name)
                    .arg(text->words.size())
                    .arg(kMaxTextCharacters);
            }
            characters += text->words.size();
        }
    }
    if (characters > kMaxSheetCharacters) {
        return QStringLiteral(
                   "sheet \"%1\" has texts of %2 characters in all, more than the %3 a "
                   "page may hold")
            .arg(sheet.name)
            .arg(characters)
            .arg(kMaxSheetCharacters);
    }
    return {};
}

void paintTitleBlock(cairo_t* cr, TextPainter& text, const Sheet& sheet,
                     const QString& documentTitle)
{
    // For A4 portrait (210 by 297 mm), the width is min(170, 190), which is 170, and the height is
    // min(30, 92.3), which is 30. That gives left 30 and top 257.
    const double width = std::min(170.0, sheet.sizeMm.width() - 2 * kFrameInsetMm);
    const double height = std::min(30.0, (sheet.sizeMm.height() - 2 * kFrameInsetMm) / 3);
    const double left = sheet.sizeMm.width() - kFrameInsetMm - width;
    const double top = sheet.sizeMm.height() - kFrameInsetMm - height;
    cairo_rectangle(cr, left, top, width, height);
    cairo_move_to(cr, left, top + height / 2);
    cairo_line_to(cr, left + width, top + height / 2);
    cairo_stroke(cr);
    const double textHeight = height / 4;
    const double margin = textHeight / 2;
    // The text height is a quarter of the block's height, 7.5 mm in that A4 case. On a sheet no
    // larger than the two frame insets it is zero or less, and the text is skipped.
    if (textHeight > 0) {
        text.draw(left + margin, top + height / 2 - margin, documentTitle, textHeight);
        text.draw(left + margin, top + height - margin, QStringLiteral("Sheet: %1").arg(sheet.name),
                  textHeight, true);
    }
}

}  // namespace

bool paintOwnSheet(cairo_t* cr, const Sheet& sheet, const QString& documentTitle, QString* why)
{
    // Limits are checked before anything is drawn, so a refused sheet leaves cr untouched.
    if (const QString problem = overTheBounds(sheet); !problem.isEmpty()) {
        *why = problem;
        return false;
    }
    const QSizeF sheetMm = sheet.sizeMm;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, paperLineWidth(cr, kLineWidthMm));
    TextPainter text(cr);

    // The sheet's edge and the inner frame are stroked together in one pass.
    cairo_rectangle(cr, 0, 0, sheetMm.width(), sheetMm.height());
    cairo_rectangle(cr, kFrameInsetMm, kFrameInsetMm, sheetMm.width() - 2 * kFrameInsetMm,
                    sheetMm.height() - 2 * kFrameInsetMm);
    cairo_stroke(cr);
    paintTitleBlock(cr, text, sheet, documentTitle);
    const ItemPainter painter{cr, text, sheetMm, textHeightMm(sheet)};
    for (const DrawingItem& item : sheet.items) {
        std::visit(painter, item);
    }
    // This stroke catches the shapes added after the last text, or all of them when the sheet has
    // no text.
    cairo_stroke(cr);
    return true;
}

}  // namespace orvanta
