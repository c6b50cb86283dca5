// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "render/covered_area.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct cairo_path cairo_path_t;

namespace orvanta {

// The plain strokes of a page that draws much, written as PDF operators of their own beneath
// what cairo draws on the page: cairo's PDF surface spends most of such a page's time on its
// strokes (it records each, replays it twice and formats its numbers through printf), where
// writing them is a small part of it.
// Beneath cairo is where a stroke belongs only if nothing cairo has drawn before it meets it:
// whoever draws asks covered() first, and has cairo draw the stroke (adding it there) when it
// meets something. Strokes come in device space (points, y down), with round caps and joins.
class PageStrokes {
public:
    PageStrokes(double pageWidthPt, double pageHeightPt, const DeviceBox& printable);

    // The page being drawn on the surface takes its strokes here; of(cr) finds them from a
    // context drawing on it, nullptr for every other surface.
    void attachTo(cairo_surface_t* surface);
    static PageStrokes* of(cairo_t* cr);

    // What cairo has drawn on the page so far.
    CoveredArea& covered() { return covered_; }

    // Clips the strokes that follow to the path as well as to the printable part; clearClip
    // clips them to the printable part alone.
    void clipTo(const cairo_path_t* path);
    void clearClip();

    // Strokes the path with a round pen of this colour (0 to 1) and width; consecutive paths of
    // one pen are one stroke, and a path that goes on from where the last one ended, and does
    // not close, goes on without a new start, as the painter joins lines on cairo's pages.
    void stroke(const cairo_path_t* path, double r, double g, double b, double widthPt);

    // The operators of every stroke, their graphics state saved around them; empty when none
    // was stroked.
    std::string finish();

private:
    struct Pen {
        double r = 0, g = 0, b = 0, width = 0;
        bool operator==(const Pen&) const = default;
    };
    void begin();
    void endPath();
    void writePath(const cairo_path_t* path, bool chain);
    void number(double value);
    void point(double x, double y);
    void op(const char* name);

    double pageHeight_;
    DeviceBox printable_;
    CoveredArea covered_;
    std::string content_;
    bool begun_ = false;
    bool clipped_ = false;
    bool pathOpen_ = false;
    bool penSet_ = false;
    Pen pen_;
    double atX_ = 0, atY_ = 0;  // where the open path ends
};

// The rectangle on the page holding a rectangle of the context's current units, however they
// are turned or stretched.
DeviceBox deviceBoxOf(cairo_t* cr, double left, double top, double right, double bottom);

// The rectangle holding a path's points (a curve lies within its control points); a box whose
// coordinates are NaN when the path has none.
DeviceBox boxOf(const cairo_path_t* path);

}  // namespace orvanta
