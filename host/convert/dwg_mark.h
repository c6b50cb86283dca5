// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArrayView>
#include <QString>

namespace orvanta {

// Whether these first bytes of a file are a DWG drawing's version mark: "AC10" and two digits
// from R13 on ("AC1015", "AC1032"), "AC1.40", "AC2.10" and the like before.
bool hasDwgVersionMark(QByteArrayView head);

// Whether the regular file at this path begins with a DWG version mark. Opened without blocking,
// so that a pipe or a device named like a drawing never stalls the caller.
bool isDwgFile(const QString& path);

}  // namespace orvanta
