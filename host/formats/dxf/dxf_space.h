// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "render/affine.h"

namespace orvanta::dxf {

// A map of the drawing's 3D space: p goes to m p + t. Blocks placed in a tilted plane are
// followed through it in 3D, and what they hold is seen from above only at the end.
struct Space3 {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double t[3] = {0, 0, 0};

    // This map, then next.
    Space3 then(const Space3& next) const;
    // The plane z = 0 of this map, seen from above, as cairo can take it.
    Affine seenFromAbove() const;

    // The map whose columns are x, y and z and which moves the origin to origin.
    static Space3 frame(const double (&x)[3], const double (&y)[3], const double (&z)[3],
                        const double (&origin)[3]);
    // Moves by (x, y, z).
    static Space3 moved(double x, double y, double z);
};

// A plane's map as cairo can take it: edge-on, the map has no inverse, and the thinnest of
// ellipses stands in for the line it is.
Affine invertible(Affine plane);

}  // namespace orvanta::dxf
