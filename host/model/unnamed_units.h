// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QtGlobal>

namespace orvanta {

// The unit of a drawing that names none: decided by what the drawing holds, or as the caller
// chose for every such drawing.
enum class UnnamedUnits : quint8 { ByDrawing = 0, Millimetres = 1, Inches = 2 };

}  // namespace orvanta
