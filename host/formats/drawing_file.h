// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

#include <sys/stat.h>

#include "model/drawing.h"

class QFile;

namespace orvanta {

// A drawing file opened for its reader: the path it was opened by, the open file (a regular
// file, checked on the descriptor, never waited on), its status when it was opened, and the
// units it is read in where it names none.
class DrawingFile {
public:
    DrawingFile(QString path, QFile& file, const struct stat& status,
                UnnamedUnits units = UnnamedUnits::ByDrawing)
        : path_(std::move(path)), file_(file), status_(status), units_(units)
    {}

    const QString& path() const { return path_; }
    UnnamedUnits unnamedUnits() const { return units_; }
    int descriptor() const;
    qint64 size() const { return status_.st_size; }
    // The whole file, or nullopt when it is larger than limit, also when it grew since it was
    // opened.
    std::optional<QByteArray> readWhole(qint64 limit) const;

private:
    QString path_;
    QFile& file_;
    struct stat status_;
    UnnamedUnits units_;
};

// One format the host reads: whether a file's first bytes are of it, and its reader.
struct DrawingFormat {
    // head: the file's first kilobyte, without a UTF-8 byte order mark.
    bool (*recognises)(QByteArrayView head);
    DrawingLoad (*read)(const DrawingFile& file);
};

QString fileTooLarge(qint64 limit);
QString notADrawingFile();

}  // namespace orvanta
