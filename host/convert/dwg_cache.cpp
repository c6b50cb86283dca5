// SPDX-License-Identifier: Apache-2.0
#include "dwg_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace orvanta {
namespace {

constexpr char kSuffix[] = ".dxf";
// A conversion in progress is written under this suffix and renamed when whole; one left by a
// host that ended meanwhile goes after a day.
constexpr char kPartSuffix[] = ".part";
constexpr qint64 kStalePartMs = qint64(24) * 60 * 60 * 1000;

// A finished conversion that trim may remove: its path, its size in bytes and its last use in
// milliseconds since the epoch, taken from the modification time that has() refreshes.
struct Kept {
    QString place;
    qint64 bytes;
    qint64 usedMs;
};

qint64 nanoseconds(const timespec& time)
{
    // Seconds and nanoseconds become one count, so stamps that differ only in their fraction hash
    // differently; for example, 2 s and 5 ns give 2000000005.
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

DwgCache::DwgCache(QString folder, qint64 budgetBytes)
    : folder_(std::move(folder)), budgetBytes_(budgetBytes)
{}

QString DwgCache::placeFor(const struct stat& dwg, const QByteArray& converterVersion) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(converterVersion);
    // The converter's version goes in first, then five 8-byte numbers in the machine's own byte
    // order; a change in device, inode, size, modification or change time gives another name.
    for (const qint64 part : {qint64(dwg.st_dev), qint64(dwg.st_ino), qint64(dwg.st_size),
                              nanoseconds(dwg.st_mtim), nanoseconds(dwg.st_ctim)}) {
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&part), sizeof part));
    }
    // Only the first 40 hex digits (160 of the 256 bits) are kept, followed by .dxf.
    return QDir(folder_).filePath(QString::fromLatin1(hash.result().toHex().left(40)) +
                                  QLatin1String(kSuffix));
}

bool DwgCache::has(const QString& place) const
{
    const QByteArray name = QFile::encodeName(place);
    struct stat status {};
    // A missing path, or a folder or device under that name, counts as not kept.
    if (::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    // Its modification time says when it was last used, for trimming.
    ::utimensat(AT_FDCWD, name.constData(), nullptr, 0);
    return true;
}

bool DwgCache::prepare(QString* why) const
{
    // mkpath also returns true when the folder already exists, so prepare can run before every
    // conversion.
    if (!QDir().mkpath(folder_)) {
        *why = QStringLiteral("cannot make the folder %1").arg(folder_);
        return false;
    }
    ::chmod(QFile::encodeName(folder_).constData(), 0700);
    return true;
}

void DwgCache::trim(const std::function<bool(const QString& place)>& inUse) const
{
    const QDir folder(folder_);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::vector<Kept> kept;
    qint64 total = 0;
    // Both finished conversions and leftover .part files are listed; Hidden keeps dot files in and
    // NoSymLinks keeps links out.
    for (const QFileInfo& file :
         folder.entryInfoList({QStringLiteral("*") + QLatin1String(kSuffix),
                               QStringLiteral("*") + QLatin1String(kPartSuffix)},
                              QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const qint64 usedMs = file.lastModified().toMSecsSinceEpoch();
        // Part files never count toward the budget and are removed only after a day, since a
        // younger one may still be being written.
        if (file.fileName().endsWith(QLatin1String(kPartSuffix))) {
            if (now - usedMs > kStalePartMs) {
                QFile::remove(file.filePath());
            }
            continue;
        }
        // Every conversion counts toward the total, but only those not in use can go; when the
        // ones in use alone exceed the budget, all the others are removed and the total stays
        // above it.
        total += file.size();
        if (!inUse(file.filePath())) {
            kept.push_back({file.filePath(), file.size(), usedMs});
        }
    }
    // Oldest use first: files last used at 10, 30 and 20 are tried in the order 10, 20, 30.
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return a.usedMs < b.usedMs; });
    for (const Kept& oldest : kept) {
        if (total <= budgetBytes_) {
            break;
        }
        // A file that cannot be removed leaves the total as it was, and the loop moves on to the
        // next oldest.
        if (QFile::remove(oldest.place)) {
            total -= oldest.bytes;
        }
    }
}

}  // namespace orvanta
