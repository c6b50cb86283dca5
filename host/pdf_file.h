// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The object structure of a PDF file: numbered objects, the cross-reference table and the
// trailer. The page content itself is written by the sheet writer.

namespace orvanta::pdf {

// Appends a number as PDF writes it: fixed point, at most the given decimals, no exponent.
// Two decimals of a 1200 dpi device pixel are far finer than any printer.
void appendNumber(QByteArray& out, double value, int decimals = 2);
// A text string (document title) as UTF-16BE hex with its byte-order mark.
QByteArray textString(const QString& text);

class FileBuilder {
public:
    // Reserves an object number for an object written later.
    int reserve();
    void setObject(int number, const QByteArray& body);
    // A stream object, deflated when that makes it smaller.
    void setStream(int number, const QByteArray& data, const QByteArray& extraKeys = {});
    int addObject(const QByteArray& body);
    int addStream(const QByteArray& data, const QByteArray& extraKeys = {});

    // The whole file, with rootObject as the catalogue and infoObject as the document information.
    QByteArray finish(int rootObject, int infoObject) const;

private:
    QList<QByteArray> bodies_;
};

}  // namespace orvanta::pdf
