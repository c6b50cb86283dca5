// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QList>
#include <QSize>
#include <QString>

namespace quillset::fakes {

// The media boxes of a PDF's pages in points, in file order (enough for the files Qt writes).
QList<QSize> pdfPageSizes(const QString& path);

}  // namespace quillset::fakes
