// SPDX-License-Identifier: Apache-2.0
// The DXF reader and painter under the fuzzer: any bytes read as a DXF file, and what loads is
// printed. Nothing may crash, hang or leave a refusal without its reason.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "formats/dxf/dxf_drawing.h"
#include "painting_application.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkLoadAndPrint(orvanta::loadDxfDrawing(bytes), 1);
    return 0;
}
