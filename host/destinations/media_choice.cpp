// SPDX-License-Identifier: Apache-2.0
#include "media_choice.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace orvanta::cups {
namespace {

// Turns a size so its shorter side is the width, letting a page of either orientation compare
// against upright papers; 29700 by 21000 becomes 21000 by 29700.
MediaSize upright(MediaSize size)
{
    return {std::min(size.width, size.length), std::max(size.width, size.length)};
}

// In 64 bits: a large paper such as 84100 by 118900 gives nearly 10^10, past the range of int.
std::int64_t area(MediaSize size)
{
    return std::int64_t(size.width) * size.length;
}

bool sameSize(MediaSize a, MediaSize b)
{
    return std::abs(a.width - b.width) <= kSameSizeTolerance &&
           std::abs(a.length - b.length) <= kSameSizeTolerance;
}

// Both sizes must already be upright; a paper up to the tolerance short on a side still holds the
// page.
bool holds(MediaSize paper, MediaSize page)
{
    return paper.width + kSameSizeTolerance >= page.width &&
           paper.length + kSameSizeTolerance >= page.length;
}

bool inCustomRange(const MediaOffer& offer, MediaSize page)
{
    // Without both bounds the queue takes no custom size.
    if (!offer.customMin || !offer.customMax) {
        return false;
    }
    // A range may give its sides either way round; the page may stand either way on it.
    const MediaSize low = *offer.customMin;
    const MediaSize high = *offer.customMax;
    const auto fits = [&](int width, int length) {
        return width >= low.width && width <= high.width && length >= low.length &&
               length <= high.length;
    };
    return fits(page.width, page.length) || fits(page.length, page.width);
}

}  // namespace

MediaChoice chooseMedia(const MediaOffer& offer, MediaSize page)
{
    page = upright(page);
    const ListedPaper* exact = nullptr;
    const ListedPaper* smallestHolding = nullptr;
    const ListedPaper* largest = nullptr;
    double largestFit = 0.0;
    for (const ListedPaper& paper : offer.papers) {
        const MediaSize size = upright(paper.size);
        // A paper with a side of zero or less is skipped, so it can never be chosen.
        if (size.width <= 0 || size.length <= 0) {
            continue;
        }
        // Only the first paper of the page's size is kept.
        if (exact == nullptr && sameSize(size, page)) {
            exact = &paper;
        }
        // A tie in area keeps the earlier paper.
        if (holds(size, page) &&
            (smallestHolding == nullptr || area(size) < area(upright(smallestHolding->size)))) {
            smallestHolding = &paper;
        }
        // The paper the page prints largest on, fitted.
        const double fit = std::min(double(size.width) / std::max(page.width, 1),
                                    double(size.length) / std::max(page.length, 1));
        // fit is the scale that fits the page onto the paper, and the max with 1 keeps it from
        // dividing by zero: 21000 by 29700 on 14800 by 21000 gives min(0.705, 0.707) = 0.705.
        if (largest == nullptr || fit > largestFit) {
            largest = &paper;
            largestFit = fit;
        }
    }
    if (exact != nullptr) {
        return {MediaMatch::Listed, exact->name};
    }
    if (inCustomRange(offer, page)) {
        return {MediaMatch::Custom, {}};
    }
    if (smallestHolding != nullptr) {
        return {MediaMatch::Larger, smallestHolding->name};
    }
    if (largest != nullptr) {
        return {MediaMatch::Fitted, largest->name};
    }
    // Reached only when no paper has two positive sides.
    return {MediaMatch::Unlisted, {}};
}

}  // namespace orvanta::cups
