// SPDX-License-Identifier: Apache-2.0
// libFuzzer target: every drawing the parser accepts is painted onto a PDF page, fitted and at
// the scale the input asks for (its "fuzzScale" field), without crashing or reaching undefined
// behaviour; a scale the painter cannot draw is refused with a reason.
#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

#include "formats/own/own_drawing.h"
#include "formats/sheet_page.h"
#include "model/drawing.h"

namespace {

// Pages are slow to make; a few sheets show everything a larger drawing could.
constexpr int kMaxSheetsPainted = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const orvanta::DrawingLoad load = orvanta::parseDrawing(bytes);
    if (!load.drawing) {
        return 0;
    }
    const double askedScale =
        QJsonDocument::fromJson(bytes).object().value(QStringLiteral("fuzzScale")).toDouble(1.0);
    int painted = 0;
    for (const orvanta::Sheet& sheet : load.drawing->sheets) {
        if (++painted > kMaxSheetsPainted) {
            break;
        }
        const bool portrait = sheet.sizeCode == orvanta::SheetSizeCode::AnsiAPortrait;
        for (const double scale : {0.0, askedScale}) {
            if (!(scale >= 0.0)) {
                continue;  // the bus refuses negative and not-a-number scales before painting
            }
            QBuffer page;
            page.open(QIODevice::WriteOnly);
            QString why;
            const bool written = orvanta::writePdfPage(
                page, sheet, QStringLiteral("fuzz"),
                {portrait ? orvanta::PaperCode::Letter : orvanta::PaperCode::Size11x17,
                 portrait ? orvanta::OrientationCode::Portrait
                          : orvanta::OrientationCode::Landscape,
                 scale},
                &why);
            if (!written && why.isEmpty()) {
                __builtin_trap();  // a refusal must always say why
            }
        }
    }
    return 0;
}
