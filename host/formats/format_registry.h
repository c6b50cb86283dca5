// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include "model/drawing.h"

namespace orvanta {

// Reads a drawing file of any format the host knows, told apart by content, not by name; a
// drawing that names no unit is in the units given, or those its content suggests.
DrawingLoad loadDrawing(const QString& path, UnnamedUnits units = UnnamedUnits::ByDrawing);

}  // namespace orvanta
