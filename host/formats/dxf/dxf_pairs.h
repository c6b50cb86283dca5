// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

// The group-code pairs a DXF file is made of, whether it was written as text or in binary, with
// its text in UTF-8 whatever code page it was written in.

namespace orvanta::dxf {

struct Pair {
    QByteArrayView value;
    int code;
    int line;  // of the group code, 1-based, in the file as text
};

struct Damage {
    QString what;
    int line;
};

// Whether the bytes begin as a binary DXF file does: its 22-byte sentinel.
bool isBinaryDxf(QByteArrayView bytes);

// DXF text as the pairs are split from it: without a UTF-8 byte-order mark, and with line
// feeds where a file ends its lines with carriage returns alone.
QByteArray withPlainLineEnds(const QByteArray& text);

// The file as DXF text in UTF-8: a binary file written out as text, and a file before AC1021
// turned from the code page its header names ($DWGCODEPAGE, ANSI_1252 when it names none), its
// line ends made plain. Text that does not decode is damage, except in a section that draws
// nothing (CLASSES, THUMBNAILIMAGE, ACDSDATA), where it is passed over and counted in
// passedOver.
std::variant<QByteArray, Damage> asUtf8Text(const QByteArray& bytes, int* passedOver = nullptr);

// Splits DXF text into its pairs: a code line, then a value line. Line ends may be CR LF. The
// pairs point into text, which must outlive them. starts, when given, receives how many pairs
// have group code 0: how many entities, table entries and objects the file can hold at most.
std::variant<std::vector<Pair>, Damage> splitPairs(const QByteArray& text,
                                                   qsizetype* starts = nullptr);

// A value as text, its \\U+XXXX escapes decoded.
QString textOf(QByteArrayView value);

// A value as a number: nothing when it is not one, or not finite.
std::optional<double> numberOf(QByteArrayView value);

// A value as a whole number, or the fallback.
int integerOf(QByteArrayView value, int fallback = 0);
// A number read from the file as a whole number: fallback where it lies beyond what an int holds
// (a count of 1e300), whose conversion would otherwise be undefined.
int wholeOf(double value, int fallback = 0);

}  // namespace orvanta::dxf
