// SPDX-License-Identifier: Apache-2.0
#include "dxf_curves.h"

#include "formats/dxf/dxf_angles.h"

#include <algorithm>
#include <cmath>

namespace orvanta::dxf {
namespace {

constexpr int kPiecesPerSpan = 8;

// A clamped, uniform knot vector for n control points of degree p: what a file that gives no
// usable knots most likely meant.
QList<double> clampedKnots(qsizetype n, int p)
{
    QList<double> knots;
    for (qsizetype i = 0; i < n + p + 1; ++i) {
        knots.append(std::clamp<double>(static_cast<double>(i - p), 0, static_cast<double>(n - p)));
    }
    return knots;
}

// De Boor's algorithm in homogeneous coordinates, at t in knot span k.
QPointF deBoor(int p, const QList<double>& u, const QList<QPointF>& points,
               const QList<double>& weights, qsizetype k, double t)
{
    struct Homogeneous {
        double x, y, w;
    };
    Homogeneous d[16];
    for (int j = 0; j <= p; ++j) {
        const qsizetype i = k - p + j;
        const double w = weights.isEmpty() ? 1.0 : weights[i];
        d[j] = {points[i].x() * w, points[i].y() * w, w};
    }
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const qsizetype i = k - p + j;
            const double span = u[i + p - r + 1] - u[i];
            const double a = span == 0 ? 0 : (t - u[i]) / span;
            d[j] = {(1 - a) * d[j - 1].x + a * d[j].x, (1 - a) * d[j - 1].y + a * d[j].y,
                    (1 - a) * d[j - 1].w + a * d[j].w};
        }
    }
    const double w = d[p].w == 0 ? 1 : d[p].w;
    return {d[p].x / w, d[p].y / w};
}

// A Catmull-Rom curve through the points, each piece a cubic between two of them.
QList<QPointF> throughPoints(const QList<QPointF>& fit, bool closed)
{
    QList<QPointF> out;
    const qsizetype n = fit.size();
    const qsizetype pieces = closed ? n : n - 1;
    const auto at = [&](qsizetype i) {
        return closed ? fit[(i % n + n) % n] : fit[std::clamp<qsizetype>(i, 0, n - 1)];
    };
    for (qsizetype i = 0; i < pieces && out.size() < kMaxCurvePoints; ++i) {
        const QPointF p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        for (int s = 0; s < kPiecesPerSpan; ++s) {
            const double t = double(s) / kPiecesPerSpan, t2 = t * t, t3 = t2 * t;
            out.append(0.5 * ((2 * p1) + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 +
                              (-p0 + 3 * p1 - 3 * p2 + p3) * t3));
        }
    }
    out.append(closed ? fit.front() : fit.back());
    return out;
}

}  // namespace

QList<QPointF> ellipsePoints(const QPointF& centre, const QPointF& majorAxis,
                             const QPointF& minorAxis, double startParameter, double endParameter)
{
    const double sweep = anticlockwiseSweep(startParameter, endParameter, true);
    const int pieces = std::max(4, static_cast<int>(std::ceil(sweep / (2 * M_PI) * 72)));
    QList<QPointF> out;
    out.reserve(pieces + 1);
    for (int i = 0; i <= pieces; ++i) {
        const double t = startParameter + sweep * i / pieces;
        out.append(centre + majorAxis * std::cos(t) + minorAxis * std::sin(t));
    }
    return out;
}

QList<QPointF> splinePoints(const Spline& spline)
{
    const QList<QPointF>& points = spline.controlPoints;
    const qsizetype n = points.size();
    if (n < 2) {
        return spline.fitPoints.size() >= 2 ? throughPoints(spline.fitPoints, spline.closed)
                                            : QList<QPointF>{};
    }
    const int p = std::clamp(spline.degree, 1, std::min<int>(15, static_cast<int>(n - 1)));
    QList<double> u = spline.knots;
    const bool ordered = std::is_sorted(u.begin(), u.end());
    if (u.size() != n + p + 1 || !ordered || !(u[n] > u[p])) {
        u = clampedKnots(n, p);
    }
    const QList<double> weights = spline.weights.size() == n ? spline.weights : QList<double>{};
    QList<QPointF> out;
    for (qsizetype k = p; k < n && out.size() < kMaxCurvePoints; ++k) {
        if (!(u[k + 1] > u[k])) {
            continue;
        }
        for (int s = 0; s < kPiecesPerSpan; ++s) {
            const double t = u[k] + (u[k + 1] - u[k]) * s / kPiecesPerSpan;
            out.append(deBoor(p, u, points, weights, k, t));
        }
    }
    qsizetype last = n - 1;
    while (last > p && !(u[last + 1] > u[last])) {
        --last;
    }
    out.append(deBoor(p, u, points, weights, last, u[last + 1]));
    return out;
}

std::optional<BulgeArc> bulgeArc(const QPointF& from, const QPointF& to, double bulge)
{
    const double chord = std::hypot(to.x() - from.x(), to.y() - from.y());
    // A bulge so small that its arc strays from the chord by less than a billionth of it is
    // the chord: its radius would pass any number (some writers put 1e-322 for none).
    constexpr double kStraight = 1e-9;
    if (chord == 0 || !(std::abs(bulge) >= kStraight) || !std::isfinite(bulge)) {
        return std::nullopt;
    }
    // The arc runs anticlockwise for a positive bulge, so its centre lies left of the chord,
    // or right of it once the arc passes half a turn.
    const double sagitta = std::abs(bulge) * chord / 2;
    const double radius = (chord * chord / 4 + sagitta * sagitta) / (2 * sagitta);
    const QPointF left(-(to.y() - from.y()) / chord, (to.x() - from.x()) / chord);
    const QPointF centre = (from + to) / 2 + left * (bulge > 0 ? 1 : -1) * (radius - sagitta);
    if (!std::isfinite(radius) || !std::isfinite(centre.x()) || !std::isfinite(centre.y())) {
        return std::nullopt;
    }
    return BulgeArc{centre, radius, std::atan2(from.y() - centre.y(), from.x() - centre.x()),
                    std::atan2(to.y() - centre.y(), to.x() - centre.x()), bulge < 0};
}

QRectF bulgeBounds(const QPointF& from, const QPointF& to, double bulge)
{
    QRectF bounds = QRectF(from, to).normalized();
    const std::optional<BulgeArc> arc = bulgeArc(from, to, bulge);
    if (!arc) {
        return bounds;
    }
    // Anticlockwise from the first angle to the second, whichever way the segment runs.
    const double first = arc->clockwise ? arc->end : arc->start;
    const double sweep = anticlockwiseSweep(first, arc->clockwise ? arc->start : arc->end, false);
    for (int quarter = 0; quarter < 4; ++quarter) {
        const double angle = quarter * M_PI / 2;
        if (anticlockwiseSweep(first, angle, false) <= sweep) {
            const QPointF extreme =
                arc->centre + QPointF(std::cos(angle), std::sin(angle)) * arc->radius;
            bounds.setLeft(std::min(bounds.left(), extreme.x()));
            bounds.setRight(std::max(bounds.right(), extreme.x()));
            bounds.setTop(std::min(bounds.top(), extreme.y()));
            bounds.setBottom(std::max(bounds.bottom(), extreme.y()));
        }
    }
    return bounds;
}

QRectF ellipseArcBounds(const QPointF& centre, const QPointF& majorAxis, const QPointF& minorAxis,
                        double startParameter, double endParameter, bool sameIsWholeTurn)
{
    const auto at = [&](double t) {
        return centre + majorAxis * std::cos(t) + minorAxis * std::sin(t);
    };
    const double sweep = anticlockwiseSweep(startParameter, endParameter, sameIsWholeTurn);
    QRectF bounds = QRectF(at(startParameter), at(startParameter + sweep)).normalized();
    const auto take = [&bounds](const QPointF& p) {
        bounds.setLeft(std::min(bounds.left(), p.x()));
        bounds.setRight(std::max(bounds.right(), p.x()));
        bounds.setTop(std::min(bounds.top(), p.y()));
        bounds.setBottom(std::max(bounds.bottom(), p.y()));
    };
    // Where the curve turns in x and in y, each twice a turn: those the sweep passes count.
    const double turnsInX = std::atan2(minorAxis.x(), majorAxis.x());
    const double turnsInY = std::atan2(minorAxis.y(), majorAxis.y());
    for (const double t : {turnsInX, turnsInX + M_PI, turnsInY, turnsInY + M_PI}) {
        if (anticlockwiseSweep(startParameter, t, false) <= sweep) {
            take(at(t));
        }
    }
    return bounds;
}

}  // namespace orvanta::dxf
