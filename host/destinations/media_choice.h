// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

// Which of a printer's papers a page goes on. Sizes are in hundredths of a millimetre, as the
// print system gives them, each paper upright: width no more than length.

namespace orvanta::cups {

struct MediaSize {
    int width = 0;
    int length = 0;
};

struct ListedPaper {
    std::string name;  // as the queue names it
    MediaSize size;
};

// What a queue offers: the papers it lists, and the range of sizes it takes beside them.
struct MediaOffer {
    std::vector<ListedPaper> papers;
    std::optional<MediaSize> customMin;
    std::optional<MediaSize> customMax;
};

enum class MediaMatch {
    Listed,    // the page's own size, as the queue lists it
    Custom,    // the page's own size, as a custom size the queue takes
    Larger,    // the smallest listed paper that holds the page, which prints unscaled on it
    Fitted,    // no paper holds the page: it is fitted onto the one it prints largest on
    Unlisted,  // the queue lists nothing: the page's own size, named by itself
};

struct MediaChoice {
    MediaMatch match = MediaMatch::Unlisted;
    std::string name;  // empty for Custom and Unlisted, which the page's size names
};

// Two sizes within half a millimetre of each other are the same paper.
inline constexpr int kSameSizeTolerance = 50;

// The paper for a page of this size: the listed one of its size, else a custom size where the
// queue takes it, else the smallest listed paper that holds it, never a smaller one; where none
// does, the listed paper it prints largest on, fitted.
MediaChoice chooseMedia(const MediaOffer& offer, MediaSize page);

}  // namespace orvanta::cups
