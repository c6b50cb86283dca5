// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "engine/host.h"
#include "engine/run_interfaces.h"

namespace quillset {

// Prepares the host to print one sheet with the settings of its size category: selects the
// category's printer (an empty printer text keeps the active one), returns its scale in scale,
// then sets paper and orientation on the document: the category's paper, else the size's usual
// one. Any null reference leaves scale at 0. Says what it chose.
SheetPlan SetupSheetPrint(HostDocument* doc, HostSheet* sheet, HostApplication* host, double& scale,
                          const CategorySettingsSource& settings);

}  // namespace quillset
