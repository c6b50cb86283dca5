// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

#include "formats/sheet_page.h"
#include "model/drawing.h"

// Files the host tests make: drawings written out, and sheets printed into PDF files.

namespace orvanta::testing {

// Writes the bytes into a new file at path; returns the path.
QString writeFile(const QString& path, const QByteArray& bytes);

// Prints the sheet as a one-page PDF file at path; returns the path. A sheet that does not print
// fails the test with the reason.
QString printSheet(const Sheet& sheet, const QString& path, const QString& title,
                   const PageSetup& setup);

}  // namespace orvanta::testing
