// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>

// Drawing sets as other programs write them, made by the tests themselves: PDF files with pages
// of chosen sizes, labels and rotations, each page framed and lettered with its own text.

namespace quillset::fakes {

struct FixturePage {
    QSizeF sizePt;  // the media box, before the page's rotation
    QString label;  // empty: no label of its own
    QString words;  // drawn large in the page's top-left quarter (ASCII)
    int rotate = 0;
};

// False when the file cannot be written. Page labels are written only when a page has one.
bool writeFixturePdf(const QString& path, const QList<FixturePage>& pages);

// A PDF file of these objects, numbered from 1 in order, with its cross-reference table and the
// catalog at rootObject.
QByteArray assemblePdf(const QList<QByteArray>& objects, int rootObject);

// Letter portrait, 11x17 landscape, 22x34 landscape and ISO A1, labelled, S-201, D-1.
QList<FixturePage> mixedDrawingSet();

}  // namespace quillset::fakes
