// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include "model/drawing.h"

namespace orvanta {

// Reads a drawing file of any format the host knows, told apart by content, not by name.
DrawingLoad loadDrawing(const QString& path);

}  // namespace orvanta
