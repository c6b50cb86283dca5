// SPDX-License-Identifier: Apache-2.0
#include "dxf_space.h"

#include <algorithm>
#include <cmath>

namespace orvanta::dxf {

// Multiplies next.m by m and takes t through next.m plus next.t, so a point passes through this
// map first and next second.
Space3 Space3::then(const Space3& next) const
{
    Space3 out;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) {
                sum += next.m[row][k] * m[k][column];
            }
            out.m[row][column] = sum;
        }
        double moved = next.t[row];
        for (int k = 0; k < 3; ++k) {
            moved += next.m[row][k] * t[k];
        }
        out.t[row] = moved;
    }
    return out;
}

Affine Space3::seenFromAbove() const
{
    // Affine takes a and b from the image of the x axis and c and d from that of the y axis; z and
    // its column are dropped.
    return invertible(Affine{m[0][0], m[1][0], m[0][1], m[1][1], t[0], t[1]});
}

Space3 Space3::frame(const double (&x)[3], const double (&y)[3], const double (&z)[3],
                     const double (&origin)[3])
{
    Space3 out;
    for (int row = 0; row < 3; ++row) {
        out.m[row][0] = x[row];
        out.m[row][1] = y[row];
        out.m[row][2] = z[row];
        out.t[row] = origin[row];
    }
    return out;
}

Space3 Space3::moved(double x, double y, double z)
{
    Space3 out;
    out.t[0] = x;
    out.t[1] = y;
    out.t[2] = z;
    return out;
}

Affine invertible(Affine plane)
{
    const double determinant = plane.a * plane.d - plane.b * plane.c;
    const double widest = std::max(std::hypot(plane.a, plane.b), std::hypot(plane.c, plane.d));
    // Edge-on means the determinant is under a millionth of the longer column squared; a zero map
    // has widest 0 and stays as it is.
    if (widest > 0 && std::abs(determinant) < 1e-6 * widest * widest) {
        const bool xWider = std::hypot(plane.a, plane.b) >= std::hypot(plane.c, plane.d);
        // across is the longer column turned a quarter turn to unit length; the shorter column
        // moves along it by a millionth of widest, e.g. a=1,b=0,c=2,d=0 gives b=2e-6.
        const double across[2] = {-(xWider ? plane.b : plane.d) / widest,
                                  (xWider ? plane.a : plane.c) / widest};
        if (xWider) {
            plane.c += 1e-6 * widest * across[0];
            plane.d += 1e-6 * widest * across[1];
        } else {
            plane.a += 1e-6 * widest * across[0];
            plane.b += 1e-6 * widest * across[1];
        }
    }
    return plane;
}

}  // namespace orvanta::dxf
