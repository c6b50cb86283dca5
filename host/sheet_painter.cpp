// SPDX-License-Identifier: Apache-2.0
#include "sheet_painter.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace orvanta {
namespace {

// The distance from the sheet's edge to its inner frame, in sheet millimetres; the title block
// sits inside that frame.
constexpr double kFrameInsetMm = 10.0;
// Glyphs larger than this many pixels are drawn at this size: nothing on a page is that tall,
// and the font's pixel size must stay a representable whole number.
constexpr double kMaxGlyphPixels = 1 << 20;
// Text stays legible on large sheets printed small.
double textHeightMm(const Sheet& sheet)
{
    // The text height is one sixtieth of the sheet's height, never under 5 mm: a 594 mm high sheet
    // gets 9.9 mm text, and a 297 mm high one gets 5 mm rather than 4.95.
    return std::max(5.0, sheet.sizeMm.height() / 60.0);
}

// Draws text at a sheet position with a height in sheet millimetres, unaffected by the painter's
// scaling so that glyphs are rasterised at the device's own resolution.
void drawText(QPainter& painter, const QPointF& at, const QString& words, double heightMm,
              bool bold = false)
{
    // Device pixels per sheet millimetre, whichever way the sheet is turned.
    const double pixelsPerMm = std::sqrt(std::abs(painter.transform().determinant()));
    // The transform's determinant is the product of its two scale factors, so for an even scale s,
    // turned or not, its square root gives s.
    const double pixels = heightMm * pixelsPerMm;
    // The test is written as a negation so that NaN also returns here; text under one device pixel
    // is not drawn at all.
    if (!(pixels >= 1.0)) {
        return;
    }
    painter.save();
    painter.translate(at);
    // After this the painter's unit is one device pixel, so the font's pixel size below is in
    // device pixels and glyphs are rasterised at full resolution. The text's baseline starts at
    // the point given.
    painter.scale(1 / pixelsPerMm, 1 / pixelsPerMm);
    QFont font(QStringLiteral("DejaVu Sans"));
    // The value is clamped before rounding so that it fits an int.
    font.setPixelSize(static_cast<int>(std::lround(std::min(pixels, kMaxGlyphPixels))));
    font.setBold(bold);
    painter.setFont(font);
    painter.drawText(QPointF(0, 0), words);
    painter.restore();
}

void paintTitleBlock(QPainter& painter, const Sheet& sheet, const QString& documentTitle)
{
    // The block fits the inner frame, at most 170 mm wide and at most 30 mm or a third of the
    // frame's height tall. On a 420 × 297 sheet it is 170 × 30, with its top-left corner at (240,
    // 257), in the frame's lower right.
    const double width = std::min(170.0, sheet.sizeMm.width() - 2 * kFrameInsetMm);
    const double height = std::min(30.0, (sheet.sizeMm.height() - 2 * kFrameInsetMm) / 3);
    const QRectF block(sheet.sizeMm.width() - kFrameInsetMm - width,
                       sheet.sizeMm.height() - kFrameInsetMm - height, width, height);
    painter.drawRect(block);
    painter.drawLine(QPointF(block.left(), block.center().y()),
                     QPointF(block.right(), block.center().y()));
    // There are two rows of text, one on each side of the dividing line, each a quarter of the
    // block's height. Each baseline sits half a text height above the line or the block's bottom:
    // a 30 mm block gets 7.5 mm text and 3.75 mm margins.
    const double textHeight = height / 4;
    const double margin = textHeight / 2;
    drawText(painter, {block.left() + margin, block.top() + height / 2 - margin}, documentTitle,
             textHeight);
    drawText(painter, {block.left() + margin, block.bottom() - margin},
             QStringLiteral("Sheet: %1").arg(sheet.name), textHeight, true);
}

// A visitor for std::visit over a DrawingItem. Each alternative is drawn in sheet millimetres
// under the painter's current transform, and every text item uses the one height given.
struct ItemPainter {
    QPainter& painter;
    double textHeight;

    void operator()(const LineItem& line) const { painter.drawLine(line.from, line.to); }
    void operator()(const RectItem& rect) const { painter.drawRect(rect.rect); }
    void operator()(const CircleItem& circle) const
    {
        painter.drawEllipse(circle.centre, circle.radius, circle.radius);
    }
    void operator()(const TextItem& text) const
    {
        drawText(painter, text.position, text.words, textHeight);
    }
};

}  // namespace

std::optional<SheetPlacement> placeSheet(const QRectF& target, double dotsPerMm,
                                         const QSizeF& sheetMm, double scale, QString* why)
{
    const QSizeF targetMm = target.size() / dotsPerMm;
    auto fitting = [&](const QSizeF& sheet) {
        // This gives the page millimetres per sheet millimetre that fit both sides. A sheet side
        // of zero gives infinity, which the check below refuses.
        return std::min(targetMm.width() / sheet.width(), targetMm.height() / sheet.height());
    };
    // Only fitting may turn the sheet, and only when the turned sheet prints strictly larger; any
    // scale that is not positive means fit. A 210 × 297 sheet on a 297 × 210 target fits at 0.707
    // upright and at 1 turned, so it turns.
    const bool quarterTurn = !(scale > 0.0) && fitting(sheetMm.transposed()) > fitting(sheetMm);
    const QSizeF drawnMm = quarterTurn ? sheetMm.transposed() : sheetMm;
    const double pageMmPerSheetMm = scale > 0.0 ? scale : fitting(drawnMm);
    // This refuses NaN, infinity, zero and any scale above kMaxDrawingScale, whether the scale was
    // given or fitted.
    if (!std::isfinite(pageMmPerSheetMm) || !(pageMmPerSheetMm > 0.0) ||
        pageMmPerSheetMm > kMaxDrawingScale) {
        *why = scale > 0.0 ? QStringLiteral("the scale %1 is larger than the largest scale, %2")
                                 .arg(scale)
                                 .arg(kMaxDrawingScale)
                           : QStringLiteral(
                                 "the sheet is too small to fit to the page (it would "
                                 "be drawn more than %1 times its size)")
                                 .arg(kMaxDrawingScale);
        return std::nullopt;
    }
    const double pixelsPerSheetMm = pageMmPerSheetMm * dotsPerMm;
    const QSizeF drawnSize = drawnMm * pixelsPerSheetMm;
    // The drawn sheet is centred in target. A sheet larger than the target starts above and to the
    // left of it, and paintSheet's clip trims the overhang.
    return SheetPlacement{target.center() - QPointF(drawnSize.width() / 2, drawnSize.height() / 2),
                          pixelsPerSheetMm, quarterTurn};
}

bool paintSheet(QPainter& painter, const QRectF& target, const SheetPlacement& placement,
                double dotsPerMm, const Sheet& sheet, const QString& documentTitle, QString* why)
{
    const QSizeF sheetMm = sheet.sizeMm;
    painter.save();
    // The clip is set before the transforms so that it stays in device pixels.
    painter.setClipRect(target);
    painter.translate(placement.origin);
    if (placement.quarterTurn) {
        // With the turn, sheet point (x, y) lands at (y, W − x) times the scale, where W is the
        // sheet's width. The sheet's top-left corner goes to the drawn area's bottom-left and its
        // top-right to the top-left. The shift is in pixels because it comes before the scale.
        painter.translate(0, sheetMm.width() * placement.pixelsPerSheetMm);
        painter.rotate(-90);
    }
    painter.scale(placement.pixelsPerSheetMm, placement.pixelsPerSheetMm);
    painter.setRenderHint(QPainter::Antialiasing);
    // Imported artwork replaces the frame, the title block and the items. The painter is restored
    // on this path too, so the caller's painter state is unchanged whatever paint returns.
    if (sheet.artwork) {
        const bool drawn = sheet.artwork->paint(painter, sheetMm, why);
        painter.restore();
        return drawn;
    }

    QPen pen(Qt::black);
    pen.setCosmetic(true);
    // A cosmetic pen's width is in device pixels whatever the scale. This gives about 0.25 mm on
    // the page and never less than one pixel, e.g. 5.9 pixels at 600 dpi.
    pen.setWidthF(std::max(1.0, dotsPerMm * 0.25));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    // The outer edge of the sheet is drawn first, then the frame inset by kFrameInsetMm on every
    // side.
    painter.drawRect(QRectF(QPointF(0, 0), sheetMm));
    painter.drawRect(QRectF(kFrameInsetMm, kFrameInsetMm, sheetMm.width() - 2 * kFrameInsetMm,
                            sheetMm.height() - 2 * kFrameInsetMm));
    paintTitleBlock(painter, sheet, documentTitle);
    for (const DrawingItem& item : sheet.items) {
        std::visit(ItemPainter{painter, textHeightMm(sheet)}, item);
    }
    painter.restore();
    return true;
}

}  // namespace orvanta
