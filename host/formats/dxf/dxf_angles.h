// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cmath>

// Angles from a file, normalised once with fmod: never with a loop that adds a turn at a time,
// which never ends for an angle such as 1e300.

namespace orvanta::dxf {

inline constexpr double kWholeTurn = 2 * M_PI;

// The anticlockwise sweep from start to end, at most a whole turn: an end before the start goes
// round past zero. An end equal to the start sweeps a whole turn when sameIsWholeTurn (an
// ellipse's parameters), else nothing. Not-a-number sweeps nothing.
inline double anticlockwiseSweep(double start, double end, bool sameIsWholeTurn)
{
    const double difference = end - start;
    if (std::isnan(difference)) {
        return 0;
    }
    if (difference > 0) {
        return std::min(difference, kWholeTurn);
    }
    if (difference == 0) {
        return sameIsWholeTurn ? kWholeTurn : 0;
    }
    if (std::isinf(difference)) {
        return kWholeTurn;
    }
    // fmod keeps the sign: a value in (-2π, 0], moved up by one turn.
    return std::min(std::fmod(difference, kWholeTurn) + kWholeTurn, kWholeTurn);
}

}  // namespace orvanta::dxf
