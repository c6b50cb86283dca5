// SPDX-License-Identifier: Apache-2.0
#include "paper.h"

namespace orvanta {

// Maps each paper code to a Qt page size; Tabloid and Size11x17 both give the same Tabloid page. A
// value that no case names leaves the switch and gets the empty result, which writePdfPage reports
// as a paper it does not know.
std::optional<QPageSize> pageSizeForPaperCode(PaperCode paperCode)
{
    switch (paperCode) {
        case PaperCode::Letter:
            return QPageSize(QPageSize::Letter);
        case PaperCode::Tabloid:
        case PaperCode::Size11x17:
            return QPageSize(QPageSize::Tabloid);
        case PaperCode::Legal:
            return QPageSize(QPageSize::Legal);
        case PaperCode::A3:
            return QPageSize(QPageSize::A3);
        case PaperCode::A4:
            return QPageSize(QPageSize::A4);
        case PaperCode::AnsiC:
            return QPageSize(QPageSize::AnsiC);
        case PaperCode::AnsiD:
            return QPageSize(QPageSize::AnsiD);
        case PaperCode::AnsiE:
            return QPageSize(QPageSize::AnsiE);
    }
    return std::nullopt;
}

// Only portrait and landscape are known; any other value, such as an integer cast to the
// enumeration, reaches the empty return, and the page is then not written.
std::optional<QPageLayout::Orientation> pageOrientation(OrientationCode orientationCode)
{
    switch (orientationCode) {
        case OrientationCode::Portrait:
            return QPageLayout::Portrait;
        case OrientationCode::Landscape:
            return QPageLayout::Landscape;
    }
    return std::nullopt;
}

}  // namespace orvanta
