// SPDX-License-Identifier: Apache-2.0
#include "pdf_pages.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace quillset::fakes {

QList<QSize> pdfPageSizes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Latin-1 maps each byte to one character, so binary streams cannot fail to decode and are
    // simply scanned along with the rest.
    const QString content = QString::fromLatin1(file.readAll());
    static const QRegularExpression mediaBox(
        R"(/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])");
    QList<QSize> sizes;
    for (auto it = mediaBox.globalMatch(content); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Each size is the upper-right corner minus the lower-left, rounded. [0 0 612 792] and [10
        // 20 622 812] both give 612 by 792.
        sizes.append(QSize(qRound(m.captured(3).toDouble() - m.captured(1).toDouble()),
                           qRound(m.captured(4).toDouble() - m.captured(2).toDouble())));
    }
    return sizes;
}

}  // namespace quillset::fakes
