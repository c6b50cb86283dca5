#include "printers.h"

#include <QPrinterInfo>

namespace quillset::platform {

QStringList installedPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

}  // namespace quillset::platform
