// SPDX-License-Identifier: Apache-2.0
// libFuzzer target: any bytes given to the drawing parser load or fail with a reason, without
// crashing or reaching undefined behaviour.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "formats/own/own_drawing.h"
#include "model/drawing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const orvanta::DrawingLoad load = orvanta::parseDrawing(bytes);
    if (!load.drawing && load.error.isEmpty()) {
        __builtin_trap();  // a failure must always say why
    }
    return 0;
}
