// SPDX-License-Identifier: Apache-2.0
// The DXF reader and painter under the fuzzer: any bytes read as a DXF file, and what loads is
// printed. Nothing may crash, hang or leave a refusal without its reason.
#include <QBuffer>

#include <cstddef>
#include <cstdint>

#include "drawings/drawing.h"
#include "drawings/dxf_drawing.h"
#include "output/page_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const orvanta::DrawingLoad load = orvanta::loadDxfDrawing(bytes);
    if (!load.drawing) {
        if (load.error.isEmpty()) {
            __builtin_trap();  // a refusal must always say why
        }
        return 0;
    }
    for (const orvanta::Sheet& sheet : load.drawing->sheets) {
        QBuffer page;
        page.open(QIODevice::WriteOnly);
        QString why;
        if (!orvanta::writePdfPage(
                page, sheet, QStringLiteral("fuzz"),
                {orvanta::PaperCode::Size11x17, orvanta::OrientationCode::Landscape, 0.0}, &why) &&
            why.isEmpty()) {
            __builtin_trap();
        }
    }
    return 0;
}
