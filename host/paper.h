#pragma once

#include <QPageLayout>
#include <QPageSize>

#include <optional>

// Paper and orientation codes as the automation interface numbers them (Windows numbering).

namespace orvanta {

inline constexpr int kPaperLetter = 1;
inline constexpr int kOrientationPortrait = 1;
inline constexpr int kOrientationLandscape = 2;

// None for a code this host does not know.
std::optional<QPageSize> pageSizeForPaperCode(int paperCode);
std::optional<QPageLayout::Orientation> orientationForCode(int orientationCode);

}  // namespace orvanta
