// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QPointF>
#include <QRectF>

#include <algorithm>

namespace orvanta {

// An affine map of the plane in PDF's and cairo's terms: (x, y) becomes
// (a x + c y + e, b x + d y + f).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // This map, then next.
    Affine then(const Affine& next) const
    {
        return {next.a * a + next.c * b,          next.b * a + next.d * b,
                next.a * c + next.c * d,          next.b * c + next.d * d,
                next.a * e + next.c * f + next.e, next.b * e + next.d * f + next.f};
    }

    QPointF map(const QPointF& p) const
    {
        return {a * p.x() + c * p.y() + e, b * p.x() + d * p.y() + f};
    }

    // The smallest upright rectangle holding the mapped rectangle.
    QRectF map(const QRectF& r) const
    {
        const QPointF corners[] = {map(r.topLeft()), map(r.topRight()), map(r.bottomLeft()),
                                   map(r.bottomRight())};
        double left = corners[0].x(), right = left, top = corners[0].y(), bottom = top;
        for (const QPointF& p : corners) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        return {left, top, right - left, bottom - top};
    }
};

}  // namespace orvanta
