// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

// Looking at printed PDF pages as a viewer would, with poppler's command-line tools.

namespace orvanta::testing {

// Runs a tool to its end and returns what it printed.
QString runTool(const QString& program, const QStringList& arguments);

// The first page rendered in grey at dotsPerInch.
QImage renderFirstPage(const QString& pdf, int dotsPerInch);
// Page number page (from 1) rendered the same way; a null image where there is no such page.
QImage renderPage(const QString& pdf, int page, int dotsPerInch);

// How many pixels of the image are darker than the grey level below, over the whole of it or
// within area.
int darkPixels(const QImage& image, int below = 128, const QRect& area = {});

// Whether a pixel at or next to at (its 3 x 3 neighbourhood) satisfies matches: a line that two
// renderers round to neighbouring pixels is the same line.
bool anyNear(const QImage& image, const QPoint& at, const std::function<bool(int gray)>& matches);

struct WordBox {
    QString word;
    QRectF box;  // in points
};

// The words pdftotext finds on the first page, each with its box.
QList<WordBox> wordBoxes(const QString& pdf);

}  // namespace orvanta::testing
