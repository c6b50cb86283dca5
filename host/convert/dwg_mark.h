// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

#include <sys/stat.h>

namespace orvanta {

// Whether these first bytes of a file are a DWG drawing's version mark: "AC10" and two digits
// from R13 on ("AC1015", "AC1032"), "AC1.40", "AC2.10" and the like before.
bool hasDwgVersionMark(QByteArrayView head);

// The status of the file at this path when it is a regular file that begins with a DWG version
// mark; nullopt for anything else. Opened without blocking, so that a pipe or a device named like
// a drawing never stalls the caller. The status names the file a conversion must read.
std::optional<struct stat> dwgFileStatus(const QString& path);

}  // namespace orvanta
