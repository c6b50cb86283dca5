// SPDX-License-Identifier: Apache-2.0
#include "page_strokes.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orvanta {
namespace {

const cairo_user_data_key_t kStrokesKey{};

// Two ends closer than this, in points, are one point: less than cairo itself tells apart.
constexpr double kSamePointPt = 0.01;

// Coordinates are written to a thousandth of a point, within what cairo's own paths reach.
constexpr double kFurthestPt = 8388607;

bool closes(const cairo_path_t* path)
{
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        if (path->data[i].header.type == CAIRO_PATH_CLOSE_PATH) {
            return true;
        }
    }
    return false;
}

}  // namespace

PageStrokes::PageStrokes(double pageWidthPt, double pageHeightPt, const DeviceBox& printable)
    : pageHeight_(pageHeightPt), printable_(printable), covered_(pageWidthPt, pageHeightPt)
{}

void PageStrokes::attachTo(cairo_surface_t* surface)
{
    cairo_surface_set_user_data(surface, &kStrokesKey, this, nullptr);
}

PageStrokes* PageStrokes::of(cairo_t* cr)
{
    return static_cast<PageStrokes*>(
        cairo_surface_get_user_data(cairo_get_target(cr), &kStrokesKey));
}

void PageStrokes::number(double value)
{
    // Thousandths as a whole number: exact, and far quicker than formatting a double.
    const double clamped = std::clamp(value, -kFurthestPt, kFurthestPt);
    long long thousandths = std::llround(clamped * 1000);
    if (thousandths < 0) {
        content_ += '-';
        thousandths = -thousandths;
    }
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    long long whole = thousandths / 1000;
    int fraction = static_cast<int>(thousandths % 1000);
    do {
        *--at = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    content_.append(at, end);
    if (fraction != 0) {
        content_ += '.';
        int place = 100;
        while (fraction != 0) {
            content_ += static_cast<char>('0' + fraction / place);
            fraction %= place;
            place /= 10;
        }
    }
    content_ += ' ';
}

void PageStrokes::point(double x, double y)
{
    number(x);
    number(y);
}

void PageStrokes::op(const char* name)
{
    content_ += name;
    content_ += '\n';
}

void PageStrokes::begin()
{
    if (begun_) {
        return;
    }
    begun_ = true;
    // cairo's device space: points, from the top left corner, y down.
    content_ += "q 1 0 0 -1 0 ";
    number(pageHeight_);
    op("cm");
    point(printable_.x0, printable_.y0);
    point(printable_.x1 - printable_.x0, printable_.y1 - printable_.y0);
    op("re W n");
    op("1 J 1 j");
}

void PageStrokes::endPath()
{
    if (pathOpen_) {
        op("S");
        pathOpen_ = false;
    }
}

void PageStrokes::clipTo(const cairo_path_t* path)
{
    begin();
    clearClip();
    op("q");
    clipped_ = true;
    writePath(path, false);
    // The clip's own path is not part of what is stroked next.
    pathOpen_ = false;
    op("W n");
}

void PageStrokes::clearClip()
{
    endPath();
    if (clipped_) {
        // The state saved before the clip had no pen.
        op("Q");
        clipped_ = false;
        penSet_ = false;
    }
}

void PageStrokes::stroke(const cairo_path_t* path, double r, double g, double b, double widthPt)
{
    begin();
    const Pen pen{r, g, b, widthPt};
    if (!penSet_ || !(pen == pen_)) {
        endPath();
        number(r);
        number(g);
        number(b);
        op("RG");
        number(widthPt);
        op("w");
        pen_ = pen;
        penSet_ = true;
    }
    // A path that closes goes back to where it started: it starts on its own.
    writePath(path, !closes(path));
}

void PageStrokes::writePath(const cairo_path_t* path, bool chain)
{
    // A move is written once something is drawn from it: a path never ends with a move, and
    // a move that only follows a closing (as cairo's paths have it) draws nothing.
    bool moving = false;
    double moveX = 0, moveY = 0;
    const auto startHere = [&] {
        if (!moving) {
            return;
        }
        moving = false;
        if (chain && pathOpen_ && std::abs(moveX - atX_) < kSamePointPt &&
            std::abs(moveY - atY_) < kSamePointPt) {
            return;
        }
        point(moveX, moveY);
        op("m");
    };
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* data = &path->data[i];
        switch (data->header.type) {
            case CAIRO_PATH_MOVE_TO:
                moving = true;
                moveX = data[1].point.x;
                moveY = data[1].point.y;
                break;
            case CAIRO_PATH_LINE_TO:
                startHere();
                point(data[1].point.x, data[1].point.y);
                op("l");
                atX_ = data[1].point.x;
                atY_ = data[1].point.y;
                pathOpen_ = true;
                break;
            case CAIRO_PATH_CURVE_TO:
                startHere();
                point(data[1].point.x, data[1].point.y);
                point(data[2].point.x, data[2].point.y);
                point(data[3].point.x, data[3].point.y);
                op("c");
                atX_ = data[3].point.x;
                atY_ = data[3].point.y;
                pathOpen_ = true;
                break;
            case CAIRO_PATH_CLOSE_PATH:
                // A closed single point is a dot, as a round cap draws it.
                startHere();
                op("h");
                pathOpen_ = true;
                // Where it ends is not known here: nothing goes on from a closed path.
                atX_ = atY_ = std::numeric_limits<double>::quiet_NaN();
                break;
        }
    }
}

std::string PageStrokes::finish()
{
    if (!begun_) {
        return {};
    }
    clearClip();
    op("Q");
    begun_ = false;
    return std::move(content_);
}

DeviceBox deviceBoxOf(cairo_t* cr, double left, double top, double right, double bottom)
{
    double xs[] = {left, right, right, left};
    double ys[] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
    }
    return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
            *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)};
}

DeviceBox boxOf(const cairo_path_t* path)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    DeviceBox box{nan, nan, nan, nan};
    bool any = false;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* data = &path->data[i];
        for (int p = 1; p < data->header.length; ++p) {
            const double x = data[p].point.x, y = data[p].point.y;
            box = any ? DeviceBox{std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x),
                                  std::max(box.y1, y)}
                      : DeviceBox{x, y, x, y};
            any = true;
        }
    }
    return box;
}

}  // namespace orvanta
