#pragma once

#include <QStringList>

namespace quillset::platform {

// The printers installed for the user, in the order the system lists them.
QStringList installedPrinters();

}  // namespace quillset::platform
