// SPDX-License-Identifier: Apache-2.0
#include "host/pdf_rendering.h"

#include <QProcess>

namespace orvanta::testing {

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QImage renderFirstPage(const QString& pdf, int dotsPerInch)
{
    const QString stem = pdf + QStringLiteral("-%1dpi").arg(dotsPerInch);
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dotsPerInch), QStringLiteral("-gray"),
             QStringLiteral("-singlefile"), pdf, stem});
    return QImage(stem + QStringLiteral(".pgm"));
}

bool anyNear(const QImage& image, const QPoint& at, const std::function<bool(int gray)>& matches)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint near = at + QPoint(dx, dy);
            if (image.rect().contains(near) && matches(qGray(image.pixel(near)))) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace orvanta::testing
