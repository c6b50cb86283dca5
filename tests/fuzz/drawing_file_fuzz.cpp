// SPDX-License-Identifier: Apache-2.0
// libFuzzer target: any file handed to the host, whatever its format (its own JSON, PDF, SVG,
// gzip-compressed SVG or anything else), is read and its first sheets printed to PDF, without
// crashing, hanging or reaching undefined behaviour; every refusal says why.
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

#include "formats/format_registry.h"
#include "model/drawing.h"
#include "painting_application.h"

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

    checkLoadAndPrint(orvanta::loadDrawing(input.fileName()), kMaxSheetsPainted);
    return 0;
}
