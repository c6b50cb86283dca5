// SPDX-License-Identifier: Apache-2.0
#include "host/sheet_files.h"

#include <gtest/gtest.h>

#include <QFile>

namespace orvanta::testing {

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A file that does not open marks the test failed without stopping it, and the path is
    // returned either way.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

QString printSheet(const Sheet& sheet, const QString& path, const QString& title,
                   const PageSetup& setup)
{
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
    QString why;
    // The reason writePdfPage leaves in why is printed with the failure.
    EXPECT_TRUE(writePdfPage(out, sheet, title, setup, &why)) << why.toStdString();
    return path;
}

}  // namespace orvanta::testing
