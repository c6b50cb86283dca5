// SPDX-License-Identifier: Apache-2.0
#include "dxf_looks.h"

#include <cairo.h>

#include <cmath>
#include <vector>

namespace orvanta {

Rgb aciColour(int index)
{
    switch (index) {
        case 1:
            return {1, 0, 0};
        case 2:
            return {1, 1, 0};
        case 3:
            return {0, 1, 0};
        case 4:
            return {0, 1, 1};
        case 5:
            return {0, 0, 1};
        case 6:
            return {1, 0, 1};
        case 8:
            return {0.5, 0.5, 0.5};
        case 9:
            return {0.75, 0.75, 0.75};
        default:
            break;
    }
    if (index >= 10 && index <= 249) {
        // Twenty-four hues, each in five shades, full or half saturated.
        constexpr double kShades[] = {1.0, 0.8, 0.6, 0.5, 0.3};
        const double hue = (index / 10 - 1) * 15.0;
        const double value = kShades[(index % 10) / 2];
        const double saturation = index % 2 == 0 ? 1.0 : 0.5;
        const double sector = hue / 60.0;
        const double x = 1 - std::abs(std::fmod(sector, 2.0) - 1);
        double r = 0, g = 0, b = 0;
        switch (static_cast<int>(sector)) {
            case 0:
                r = 1, g = x;
                break;
            case 1:
                r = x, g = 1;
                break;
            case 2:
                g = 1, b = x;
                break;
            case 3:
                g = x, b = 1;
                break;
            case 4:
                r = x, b = 1;
                break;
            default:
                r = 1, b = x;
                break;
        }
        const auto shade = [&](double c) { return value * (1 - saturation * (1 - c)); };
        return {shade(r), shade(g), shade(b)};
    }
    if (index >= 250 && index <= 254) {
        const double grey = 0.2 + 0.15 * (index - 250);
        return {grey, grey, grey};
    }
    return {0, 0, 0};  // 7, and 0 or 255 where they reach paper
}

Rgb trueColour(quint32 value)
{
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

void setDashes(cairo_t* cr, const QList<double>& pattern, double scale, double phase)
{
    // Alternating dash and gap lengths, starting with a dash; a leading gap moves to the end and
    // the phase with it.
    std::vector<double> lengths;
    bool wantDash = true;
    double leadingGap = 0;
    bool hasGap = false;
    for (double element : pattern) {
        const bool dash = element >= 0;
        const double length = std::abs(element) * scale;
        hasGap = hasGap || !dash;
        if (lengths.empty() && !dash) {
            leadingGap += length;
            continue;
        }
        if (dash == wantDash) {
            lengths.push_back(length);
            wantDash = !wantDash;
        } else {
            lengths.back() += length;
        }
    }
    double total = leadingGap;
    for (double length : lengths) {
        total += length;
    }
    if (!hasGap || lengths.empty() || !(total > 0) || !std::isfinite(total)) {
        cairo_set_dash(cr, nullptr, 0, 0);
        return;
    }
    if (lengths.size() % 2 == 1) {
        lengths.push_back(leadingGap);  // the pattern ends with its dash: the gap comes round
    } else {
        lengths.back() += leadingGap;
    }
    // The stroke starts where the leading gap began, which is now at the pattern's end.
    double offset = std::fmod(total - leadingGap + phase * scale, total);
    if (offset < 0) {
        offset += total;
    }
    cairo_set_dash(cr, lengths.data(), static_cast<int>(lengths.size()), offset);
}

}  // namespace orvanta
