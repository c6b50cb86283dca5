// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

namespace orvanta {

// A rectangle on the page, in points with y growing downwards.
struct DeviceBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    DeviceBox grownBy(double margin) const
    {
        return {x0 - margin, y0 - margin, x1 + margin, y1 + margin};
    }
    bool overlaps(const DeviceBox& other) const
    {
        return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
    }
};

// The one colour something is drawn in, opaque, to a thousandth of each of red, green and blue;
// or kAnyInk for what is drawn in more than one, or in pictures. Two things drawn opaque in one
// colour look the same whichever is drawn first, however they overlap and whatever smooths
// their edges.
using InkKey = std::uint32_t;
inline constexpr InkKey kAnyInk = 0xffffffff;
InkKey inkKey(double r, double g, double b);

// The parts of a page something has been drawn on, as rectangles with their ink, asked whether a
// rectangle meets any of them drawn in another ink. The page is cut in square cells: a cell a
// rectangle covers whole is marked so, and one it covers in part lists it, so a large rectangle
// costs its border's cells only. What lies beyond the page counts in the cells at its edge.
class CoveredArea {
public:
    CoveredArea(double widthPt, double heightPt);

    void add(const DeviceBox& box, InkKey ink);
    // Everything, now and later: what reaches everywhere, or has no known place.
    void addEverything() { everything_ = true; }
    // Whether something drawn in an ink other than this one meets the box.
    bool overlaps(const DeviceBox& box, InkKey ink) const;

private:
    static constexpr InkKey kNoInk = 0xfffffffe;
    struct Mark {
        DeviceBox box;
        InkKey ink;
    };
    struct Cell {
        InkKey whole = kNoInk;             // the ink that covers the whole cell, if any
        std::vector<std::uint32_t> marks;  // into marks_
    };
    struct CellRange {
        int column0, row0, column1, row1;  // inclusive
    };
    CellRange cellsOf(const DeviceBox& box) const;

    int columns_;
    int rows_;
    double cellWidth_ = 0;
    double cellHeight_ = 0;
    std::vector<Cell> cells_;
    std::vector<Mark> marks_;
    bool everything_ = false;
};

}  // namespace orvanta
