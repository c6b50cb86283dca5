// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>

#include <variant>

namespace quillset::platform {

// Why a print list file gave no paths.
enum class PrintListFault { Unreadable, TooLarge, NotUtf8 };

struct PrintListFailure {
    PrintListFault fault;
    QString systemReason;  // the system's words where it could not be read
};

// The paths a print list file (.qslist) names, made absolute beside it, or why there are none.
std::variant<QStringList, PrintListFailure> readPrintListFile(const QString& path);

}  // namespace quillset::platform
