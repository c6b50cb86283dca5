#include "paper.h"

namespace orvanta {

std::optional<QPageSize> pageSizeForPaperCode(int paperCode)
{
    switch (paperCode) {
        case 1:
            return QPageSize(QPageSize::Letter);
        case 3:
        case 17:  // 11x17 in, the same sheet as Tabloid
            return QPageSize(QPageSize::Tabloid);
        case 5:
            return QPageSize(QPageSize::Legal);
        case 8:
            return QPageSize(QPageSize::A3);
        case 9:
            return QPageSize(QPageSize::A4);
        case 24:
            return QPageSize(QPageSize::AnsiC);
        case 25:
            return QPageSize(QPageSize::AnsiD);
        case 26:
            return QPageSize(QPageSize::AnsiE);
        default:
            return std::nullopt;
    }
}

std::optional<QPageLayout::Orientation> orientationForCode(int orientationCode)
{
    switch (orientationCode) {
        case kOrientationPortrait:
            return QPageLayout::Portrait;
        case kOrientationLandscape:
            return QPageLayout::Landscape;
        default:
            return std::nullopt;
    }
}

}  // namespace orvanta
