// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillset::headless {

// The files to print for the paths given, in order: a file as given, a folder's drawings as the
// file list shows them, and with recursive its subfolders' too, depth first in name order.
// Files are made absolute, since the host may run in another folder. Nullopt with the reason
// when the list would pass maxEntries.
std::optional<QStringList> collectPrintPaths(const QStringList& paths, bool recursive,
                                             int maxEntries, QString* why);

}  // namespace quillset::headless
