// SPDX-License-Identifier: Apache-2.0
// The conversions of DWG drawings the host keeps: trimmed to their budget, those used longest
// ago first, never one an open document reads; a conversion left half written goes after a day.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "convert/dwg_cache.h"

namespace orvanta {
namespace {

TEST(DwgCache, TrimmingDropsWhatWasUsedLongestAgoAndKeepsWhatIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime now = QDateTime::currentDateTime();
    // Each 100 bytes, last used this many hours ago.
    const struct {
        const char* name;
        int hoursAgo;
    } files[] = {{"old.dxf", 30},    {"read.dxf", 40},   {"recent.dxf", 1},
                 {"middle.dxf", 10}, {"stale.part", 30}, {"fresh.part", 1}};
    for (const auto& each : files) {
        QFile file(dir.filePath(each.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100, 'x'));
        file.close();  // writing sets the time: it is set afterwards
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.setFileTime(now.addSecs(-3600 * each.hoursAgo),
                                     QFileDevice::FileModificationTime));
    }
    // Room for three conversions; the oldest, read by an open document, stays all the same.
    const DwgCache cache(dir.path(), 300);
    cache.trim([&](const QString& place) { return place == dir.filePath("read.dxf"); });
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"fresh.part", "middle.dxf", "read.dxf", "recent.dxf"}));
}

}  // namespace
}  // namespace orvanta
