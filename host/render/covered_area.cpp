// SPDX-License-Identifier: Apache-2.0
#include "covered_area.h"

#include <algorithm>
#include <cmath>

namespace orvanta {
namespace {

// The side of a cell, in points: small against a page, large against the most a cell holds.
constexpr double kCellPt = 8;
// Pages beyond this many cells a side share cells larger than kCellPt.
constexpr int kMostCells = 1024;

int cellCount(double extentPt)
{
    const double cells = std::ceil(extentPt / kCellPt);
    return std::isfinite(cells) ? std::clamp(static_cast<int>(cells), 1, kMostCells) : 1;
}

// The cell a coordinate falls in, clamped to the page's cells.
int cellAt(double at, double cellSide, int count)
{
    const double cell = std::floor(at / cellSide);
    if (!(cell >= 0)) {  // also NaN
        return 0;
    }
    return cell >= count ? count - 1 : static_cast<int>(cell);
}

// A box whose place is not a number is anywhere.
bool isUnknown(const DeviceBox& box)
{
    return std::isnan(box.x0) || std::isnan(box.y0) || std::isnan(box.x1) || std::isnan(box.y1);
}

// Whether ink of one key drawn over ink of the other may look otherwise than beneath it.
bool differ(InkKey a, InkKey b)
{
    return a != b || a == kAnyInk;
}

}  // namespace

InkKey inkKey(double r, double g, double b)
{
    const auto part = [](double value) {
        return static_cast<InkKey>(std::lround(std::clamp(value, 0.0, 1.0) * 1000));
    };
    if (std::isnan(r) || std::isnan(g) || std::isnan(b)) {
        return kAnyInk;
    }
    return (part(r) * 1001 + part(g)) * 1001 + part(b);
}

CoveredArea::CoveredArea(double widthPt, double heightPt)
    : columns_(cellCount(widthPt)),
      rows_(cellCount(heightPt)),
      cells_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_))
{
    cellWidth_ = std::max(widthPt / columns_, kCellPt);
    cellHeight_ = std::max(heightPt / rows_, kCellPt);
}

CoveredArea::CellRange CoveredArea::cellsOf(const DeviceBox& box) const
{
    return {cellAt(box.x0, cellWidth_, columns_), cellAt(box.y0, cellHeight_, rows_),
            cellAt(box.x1, cellWidth_, columns_), cellAt(box.y1, cellHeight_, rows_)};
}

void CoveredArea::add(const DeviceBox& box, InkKey ink)
{
    if (everything_) {
        return;
    }
    if (isUnknown(box)) {
        everything_ = true;
        return;
    }
    if (box.x0 > box.x1 || box.y0 > box.y1) {
        return;
    }
    const auto index = static_cast<std::uint32_t>(marks_.size());
    marks_.push_back({box, ink});
    const CellRange range = cellsOf(box);
    for (int row = range.row0; row <= range.row1; ++row) {
        for (int column = range.column0; column <= range.column1; ++column) {
            Cell& cell = cells_[static_cast<size_t>(row) * columns_ + column];
            if (cell.whole == ink || cell.whole == kAnyInk) {
                continue;
            }
            // Cells at the page's edge reach past it: only an inner cell is covered whole.
            const bool inner = column > 0 && row > 0 && column < columns_ - 1 && row < rows_ - 1;
            const DeviceBox cellBox{column * cellWidth_, row * cellHeight_,
                                    (column + 1) * cellWidth_, (row + 1) * cellHeight_};
            if (inner && box.x0 <= cellBox.x0 && box.y0 <= cellBox.y0 && box.x1 >= cellBox.x1 &&
                box.y1 >= cellBox.y1) {
                // A cell covered whole in two inks is covered in any: what is listed there
                // adds nothing then.
                cell.whole = cell.whole == kNoInk ? ink : kAnyInk;
                if (cell.whole == kAnyInk) {
                    cell.marks.clear();
                    cell.marks.shrink_to_fit();
                }
            } else {
                cell.marks.push_back(index);
            }
        }
    }
}

bool CoveredArea::overlaps(const DeviceBox& box, InkKey ink) const
{
    if (everything_) {
        return true;
    }
    if (isUnknown(box)) {
        return true;
    }
    if (box.x0 > box.x1 || box.y0 > box.y1) {
        return false;
    }
    const CellRange range = cellsOf(box);
    for (int row = range.row0; row <= range.row1; ++row) {
        for (int column = range.column0; column <= range.column1; ++column) {
            const Cell& cell = cells_[static_cast<size_t>(row) * columns_ + column];
            if (cell.whole != kNoInk && differ(cell.whole, ink)) {
                // The box reaches into the cell, unless it only touches its border.
                const DeviceBox cellBox{column * cellWidth_, row * cellHeight_,
                                        (column + 1) * cellWidth_, (row + 1) * cellHeight_};
                if (cellBox.overlaps(box)) {
                    return true;
                }
            }
            for (const std::uint32_t index : cell.marks) {
                const Mark& mark = marks_[index];
                if (differ(mark.ink, ink) && mark.box.overlaps(box)) {
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace orvanta
