// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace orvanta {

// The DXF that a DWG was converted to, kept in a folder of the user's cache, so that every
// sheet and every reprint of a drawing does not convert it again. A drawing's DXF is named by
// the DWG's identity (device and inode) and stamp (size, change and modification times) and by
// the converter's version: a changed file or converter never finds an old conversion.
class DwgCache {
public:
    // Keeps at most budgetBytes of conversions in folder, beyond those in use.
    DwgCache(QString folder, qint64 budgetBytes);

    // Where the conversion of the DWG of this status (from fstat) is kept, whether or not it is
    // there yet.
    QString placeFor(const struct stat& dwg, const QByteArray& converterVersion) const;
    // Whether a conversion is kept there; a conversion found is marked as just used.
    bool has(const QString& place) const;
    // The folder, made private to the user when it is not there; false with the reason when it
    // cannot be made.
    bool prepare(QString* why) const;
    const QString& folder() const { return folder_; }
    // A name for a conversion in progress, to be renamed to its place when whole.
    static QString partTemplate() { return QStringLiteral("conversion-XXXXXX.part"); }

    // Removes the conversions used longest ago until the rest fit the budget, never one that
    // inUse says a document still reads.
    void trim(const std::function<bool(const QString& place)>& inUse) const;

private:
    QString folder_;
    qint64 budgetBytes_;
};

}  // namespace orvanta
