// SPDX-License-Identifier: Apache-2.0
#include "dxf_units.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace orvanta::dxf {
namespace {

constexpr double kInch = 25.4;

// The units of $INSUNITS from inches to hectometres, and US survey feet; the astronomical ones
// make sheets no paper holds, and count as named by none.
std::optional<double> namedUnitMm(int code)
{
    switch (code) {
        case 1:
            return kInch;
        case 2:
            return 304.8;  // feet
        case 3:
            return 1609344.0;  // miles
        case 4:
            return 1.0;
        case 5:
            return 10.0;  // centimetres
        case 6:
            return 1000.0;  // metres
        case 7:
            return 1e6;  // kilometres
        case 8:
            return kInch * 1e-6;  // microinches
        case 9:
            return kInch * 1e-3;  // mils
        case 10:
            return 914.4;  // yards
        case 11:
            return 1e-7;  // ångströms
        case 12:
            return 1e-6;  // nanometres
        case 13:
            return 1e-3;  // micrometres
        case 14:
            return 100.0;  // decimetres
        case 15:
            return 1e4;  // decametres
        case 16:
            return 1e5;  // hectometres
        case 21:
            return 1200.0 / 3937.0 * 1000.0;  // US survey feet
        default:
            return std::nullopt;
    }
}

struct PaperSide {
    double shorter;
    double longer;
};
// ISO A4 to A0 in millimetres; ANSI A to E and architectural A to E in inches.
constexpr std::array kMetricPapers{PaperSide{210, 297}, PaperSide{297, 420}, PaperSide{420, 594},
                                   PaperSide{594, 841}, PaperSide{841, 1189}};
constexpr std::array kInchPapers{
    PaperSide{8.5, 11}, PaperSide{11, 17}, PaperSide{17, 22}, PaperSide{22, 34}, PaperSide{34, 44},
    PaperSide{9, 12},   PaperSide{12, 18}, PaperSide{18, 24}, PaperSide{24, 36}, PaperSide{36, 48}};

template <std::size_t N>
bool isPaper(const QRectF& limits, const std::array<PaperSide, N>& papers)
{
    const double shorter = std::min(limits.width(), limits.height());
    const double longer = std::max(limits.width(), limits.height());
    return std::any_of(papers.begin(), papers.end(), [&](const PaperSide& paper) {
        return std::abs(shorter - paper.shorter) <= 0.01 * paper.shorter &&
               std::abs(longer - paper.longer) <= 0.01 * paper.longer;
    });
}

// The largest inch paper's long side, in inches: a drawing larger than it is not a sheet drawn
// in inches.
constexpr double kLargestInchSheet = 44;

}  // namespace

double modelMillimetresPerUnit(const Model& model, const QRectF& extents, UnnamedUnits choice)
{
    if (const std::optional<double> named = namedUnitMm(model.insertionUnits)) {
        return *named;
    }
    if (choice == UnnamedUnits::Millimetres) {
        return 1.0;
    }
    if (choice == UnnamedUnits::Inches) {
        return kInch;
    }
    if (model.metric) {
        return *model.metric ? 1.0 : kInch;
    }
    if (model.limits && !extents.isEmpty() && model.limits->contains(extents)) {
        if (isPaper(*model.limits, kMetricPapers)) {
            return 1.0;
        }
        if (isPaper(*model.limits, kInchPapers)) {
            return kInch;
        }
    }
    return std::max(extents.width(), extents.height()) > kLargestInchSheet ? 1.0 : kInch;
}

}  // namespace orvanta::dxf
