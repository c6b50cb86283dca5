// SPDX-License-Identifier: Apache-2.0
// libFuzzer target: any file handed to the host, whatever its format (its own JSON, PDF, SVG,
// gzip-compressed SVG or anything else), is read and its first sheets printed to PDF, without
// crashing, hanging or reaching undefined behaviour; every refusal says why.
#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

#include "drawings/drawing.h"
#include "output/page_writer.h"

namespace {

constexpr int kMaxSheetsPainted = 2;

QString inputPath()
{
    return QDir::temp().filePath(QStringLiteral("orvanta-fuzz-%1.drw").arg(getpid()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The host reads files, so the input goes through one.
    QFile input(inputPath());
    if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return 0;
    }
    input.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    input.close();

    const orvanta::DrawingLoad load = orvanta::loadDrawing(input.fileName());
    if (!load.drawing) {
        if (load.error.isEmpty()) {
            __builtin_trap();  // a refusal must always say why
        }
        return 0;
    }
    int painted = 0;
    for (const orvanta::Sheet& sheet : load.drawing->sheets) {
        if (++painted > kMaxSheetsPainted) {
            break;
        }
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
