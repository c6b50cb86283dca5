#pragma once

#include <QString>
#include <QStringList>

namespace quillset::platform {

// The drawings of a folder as the file list shows them: regular, non-hidden files whose names
// end in .orvdrw or .drw in any case, in case-insensitive name order.
QStringList drawingNamesIn(const QString& folder);

// The subfolders of a folder, non-hidden, in case-insensitive name order.
QStringList subfolderNamesIn(const QString& folder);

}  // namespace quillset::platform
