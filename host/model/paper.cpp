// SPDX-License-Identifier: Apache-2.0
#include "paper.h"

#include <algorithm>
#include <cmath>

namespace orvanta {
namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kPointsPerMm = kPointsPerInch / 25.4;

QSizeF inches(double width, double height)
{
    return {width * kPointsPerInch, height * kPointsPerInch};
}

QSizeF millimetres(double width, double height)
{
    return {width * kPointsPerMm, height * kPointsPerMm};
}

}  // namespace

std::optional<QSizeF> paperSizePt(PaperCode paperCode)
{
    switch (paperCode) {
        case PaperCode::Letter:
            return inches(8.5, 11);
        case PaperCode::Tabloid:
        case PaperCode::Size11x17:
            return inches(11, 17);
        case PaperCode::Legal:
            return inches(8.5, 14);
        case PaperCode::A3:
            return millimetres(297, 420);
        case PaperCode::A4:
            return millimetres(210, 297);
        case PaperCode::AnsiC:
            return inches(17, 22);
        case PaperCode::AnsiD:
            return inches(22, 34);
        case PaperCode::AnsiE:
            return inches(34, 44);
        case PaperCode::SheetOwn:
            break;
    }
    return std::nullopt;
}

bool isKnownOrientation(OrientationCode orientationCode)
{
    return orientationCode == OrientationCode::Portrait ||
           orientationCode == OrientationCode::Landscape;
}

std::optional<QSizeF> pageSizePt(PaperCode paperCode, OrientationCode orientationCode)
{
    const std::optional<QSizeF> paper = paperSizePt(paperCode);
    if (!paper || !isKnownOrientation(orientationCode)) {
        return std::nullopt;
    }
    return orientationCode == OrientationCode::Landscape ? paper->transposed() : *paper;
}

std::optional<QSizeF> printedPageSizePt(QSizeF sheetMm, PaperCode paperCode,
                                        OrientationCode orientationCode)
{
    // Paper whose orientation no setup chose stands upright.
    const OrientationCode chosen =
        orientationCode == OrientationCode::SheetOwn ? OrientationCode::Portrait : orientationCode;
    if (paperCode != PaperCode::SheetOwn) {
        return pageSizePt(paperCode, chosen);
    }
    constexpr double kSmallestMm = 100;
    constexpr double kLargestMm = 5080;  // 200 inches
    const bool paper = std::isfinite(sheetMm.width()) && std::isfinite(sheetMm.height()) &&
                       std::min(sheetMm.width(), sheetMm.height()) >= kSmallestMm &&
                       std::max(sheetMm.width(), sheetMm.height()) <= kLargestMm;
    if (!paper) {
        return pageSizePt(PaperCode::Letter, chosen);
    }
    const QSizeF page = sheetMm * kPointsPerMm;
    const bool landscape = page.width() > page.height();
    const bool turn = (orientationCode == OrientationCode::Landscape && !landscape) ||
                      (orientationCode == OrientationCode::Portrait && landscape);
    return turn ? page.transposed() : page;
}

}  // namespace orvanta
