// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

#include "model/sheet_size_codes.h"

// What the host keeps of an open drawing: its sheets' names, sizes and paper-size codes. The
// drawing itself, what its sheets hold, lives only in the renderer processes that read it.

namespace orvanta {

struct SheetSummary {
    QString name;
    SheetSizeCode sizeCode = SheetSizeCode::AnsiAPortrait;
    QSizeF sizeMm;
};

struct DrawingSummary {
    int type = 3;
    int currentSheet = 0;
    int loadErrors = 0;
    QList<SheetSummary> sheets;
};

// Which file a drawing was read from, as it was then: a renderer that reads it again prints it
// only while it is still the same.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

}  // namespace orvanta
