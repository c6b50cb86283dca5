// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QString>
#include <QTransform>

#include <vector>

#include "pdf_file.h"

// The words of a page kept as text while their glyphs are drawn as outlines: each string is also
// shown invisibly (text render mode 3) in a small Type 3 font whose codes map back to Unicode,
// so that the page's words can still be found, selected and copied. Such fonts cost almost
// nothing to write, where embedding a real font program costs far more than the page.

namespace orvanta::pdf {

class TextLayer {
public:
    // Appends to content the operators that show text invisibly, pixelSize units tall, placed by
    // textMatrix (the text space's origin is the baseline's start, its y axis pointing up).
    void show(QByteArray& content, const QTransform& textMatrix, const QFont& font,
              double pixelSize, const QString& text);
    // Writes the fonts used so far; returns the entries of the page's /Font resource dictionary.
    QByteArray writeFonts(FileBuilder& file) const;

private:
    struct Font {
        QString key;
        std::vector<char32_t> characters;  // code n + 1 shows characters[n]
        std::vector<double> widths;        // in thousandths of the font size
        QHash<char32_t, int> codeOf;
    };
    // The code of a character in the newest font of the face (unitFont, 1000 pixels, and its
    // key), a new code or a new font as needed.
    int codeFor(const QFont& unitFont, const QString& key, char32_t character, int* fontIndex);

    std::vector<Font> fonts_;
};

}  // namespace orvanta::pdf
