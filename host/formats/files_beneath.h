// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "unique_fd.h"

// Files a drawing refers to, read only from its own folder or below: never through a link,
// never anything but a regular file, never waited on.

namespace orvanta {

// Opens a file by its path below the folder (an open descriptor) without following a link
// anywhere on the way; a closed descriptor when it cannot.
UniqueFd openBeneath(int folder, const QString& relativePath);

// The path below folderPath that path names, as a drawing wrote it: relative to the folder, or
// absolute and within it; empty when it lies elsewhere.
QString pathBeneath(const QString& folderPath, const QString& path);

// The whole of a regular file below the folder (an open descriptor), when it is one and holds
// at most limit bytes.
std::optional<QByteArray> readBeneath(int folder, const QString& relativePath, qint64 limit);

}  // namespace orvanta
