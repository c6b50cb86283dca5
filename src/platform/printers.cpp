// SPDX-License-Identifier: Apache-2.0
#include "printers.h"

#include <QPrinterInfo>

#include "host_printers.h"

namespace quillset::platform {

QStringList hostBuiltInPrinters()
{
    QStringList names;
    for (const char* name : orvanta::printers::kBuiltIn) {
        names << QString::fromLatin1(name);
    }
    return names;
}

QStringList installedPrinters()
{
    return hostBuiltInPrinters() + QPrinterInfo::availablePrinterNames();
}

}  // namespace quillset::platform
