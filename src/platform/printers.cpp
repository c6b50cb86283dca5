// SPDX-License-Identifier: Apache-2.0
#include "printers.h"

#include <QPrinterInfo>

namespace quillset::platform {

QStringList hostBuiltInPrinters()
{
    return {QStringLiteral("PDF"), QStringLiteral("PDF Set")};
}

QStringList installedPrinters()
{
    return hostBuiltInPrinters() + QPrinterInfo::availablePrinterNames();
}

}  // namespace quillset::platform
