// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QStringList>

namespace quillset::platform {

// The printers a user can choose for a size: the host's own built-in printers first, which every
// machine has, print scheduler or not, then the printers installed for the user, in the order
// the system lists them.
QStringList installedPrinters();

// The printers built into the host: PDF writes one file a page, PDF Set one file a drawing.
QStringList hostBuiltInPrinters();

}  // namespace quillset::platform
