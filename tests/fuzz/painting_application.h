// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/drawing.h"

// What the targets that paint check of a load: a refusal says why, and each of the first sheets
// prints on 11x17 paper, or is refused with its reason. A check that fails traps.
void checkLoadAndPrint(const orvanta::DrawingLoad& load, int maxSheets);
