// SPDX-License-Identifier: Apache-2.0
#include "host/pdf_rendering.h"

#include <QProcess>
#include <QRegularExpression>

namespace orvanta::testing {

// Waits up to 30 s for the program to finish, then returns whatever it wrote to standard output as
// UTF-8. Standard error and the exit status are ignored, so a failed or timed-out run gives
// partial or empty text.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QImage renderFirstPage(const QString& pdf, int dotsPerInch)
{
    return renderPage(pdf, 1, dotsPerInch);
}

QImage renderPage(const QString& pdf, int page, int dotsPerInch)
{
    // For example, "a.pdf" at page 2 and 150 dpi gives the stem "a.pdf-2-150dpi". With -singlefile
    // and -gray, pdftoppm writes "a.pdf-2-150dpi.pgm", which is the file loaded below.
    const QString stem = pdf + QStringLiteral("-%1-%2dpi").arg(page).arg(dotsPerInch);
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dotsPerInch), QStringLiteral("-gray"),
             QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
             QString::number(page), QStringLiteral("-singlefile"), pdf, stem});
    // If pdftoppm wrote nothing, this returns a null image.
    return QImage(stem + QStringLiteral(".pgm"));
}

int darkPixels(const QImage& image, int below, const QRect& area)
{
    // A null area means the whole image. Any other area is clipped to the image so that pixel()
    // stays in bounds.
    const QRect counted = area.isNull() ? image.rect() : area.intersected(image.rect());
    int dark = 0;
    for (int y = counted.top(); y <= counted.bottom(); ++y) {
        for (int x = counted.left(); x <= counted.right(); ++x) {
            // Only pixels whose gray value is strictly below the threshold are counted.
            dark += qGray(image.pixel(x, y)) < below ? 1 : 0;
        }
    }
    return dark;
}

bool anyNear(const QImage& image, const QPoint& at, const std::function<bool(int gray)>& matches)
{
    // Checks the 3×3 block centred on the point and skips neighbours that fall outside the image.
    // It returns true at the first match.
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

QList<WordBox> wordBoxes(const QString& pdf)
{
    // Only the first page is read. pdftotext prints its bounding-box HTML to standard output, and
    // the pattern takes each word's xMin, yMin, xMax, yMax and text.
    const QString html = runTool(QStringLiteral("pdftotext"), {"-bbox", "-l", "1", pdf, "-"});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<WordBox> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.append(
            {m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

}  // namespace orvanta::testing
