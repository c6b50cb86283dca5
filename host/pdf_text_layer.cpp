// SPDX-License-Identifier: Apache-2.0
#include "pdf_text_layer.h"

#include <QFontMetricsF>

namespace orvanta::pdf {
namespace {

// A simple font has single-byte codes; code 0 is left unused.
constexpr int kCodesPerFont = 255;

// Two uppercase hex digits: 10 becomes 0A.
QByteArray hexByte(int value)
{
    return QByteArray::number(value, 16).rightJustified(2, '0').toUpper();
}

// UTF-16 in hex, four digits a unit; a character beyond the basic plane gives a surrogate pair,
// U+1F600 becoming D83DDE00.
QByteArray utf16Hex(char32_t character)
{
    QByteArray out;
    for (const QChar unit : QString::fromUcs4(&character, 1)) {
        out += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0').toUpper();
    }
    return out;
}

// Code n maps to characters[n - 1], over a one-byte code space.
QByteArray toUnicodeCMap(const std::vector<char32_t>& characters)
{
    QByteArray cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    // A bfchar block holds at most 100 entries.
    for (size_t first = 0; first < characters.size(); first += 100) {
        // 255 characters make blocks of 100, 100 and 55.
        const size_t count = std::min<size_t>(100, characters.size() - first);
        cmap += QByteArray::number(static_cast<qulonglong>(count)) + " beginbfchar\n";
        for (size_t i = first; i < first + count; ++i) {
            cmap +=
                '<' + hexByte(static_cast<int>(i) + 1) + "> <" + utf16Hex(characters[i]) + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

}  // namespace

// Finds or assigns the one-byte code of character in a font of this face. Fonts are searched
// newest first; an existing code is reused from any of them, else the character joins the newest
// font of the face, or a new font when there is none or it holds 255 characters. Codes run from 1,
// so the 256th distinct character of a face becomes code 1 of a second font.
int TextLayer::codeFor(const QFont& unitFont, const QString& key, char32_t character,
                       int* fontIndex)
{
    int open = -1;  // the newest font of this face, which takes new characters while it has room
    for (int i = static_cast<int>(fonts_.size()) - 1; i >= 0; --i) {
        Font& candidate = fonts_[i];
        if (candidate.key != key) {
            continue;
        }
        if (const auto known = candidate.codeOf.constFind(character);
            known != candidate.codeOf.cend()) {
            *fontIndex = i;
            return *known;
        }
        if (open < 0) {
            open = i;
        }
    }
    if (open < 0 || fonts_[open].characters.size() == kCodesPerFont) {
        fonts_.push_back(Font{key, {}, {}, {}});
        open = static_cast<int>(fonts_.size()) - 1;
    }
    Font& current = fonts_[open];
    // The width is measured at 1000 pixels, so it is in thousandths of the font size, matching the
    // fonts' 0.001 matrix.
    const double width =
        QFontMetricsF(unitFont).horizontalAdvance(QString::fromUcs4(&character, 1));
    current.characters.push_back(character);
    current.widths.push_back(width);
    const int code = static_cast<int>(current.characters.size());
    current.codeOf.insert(character, code);
    *fontIndex = open;
    return code;
}

void TextLayer::show(QByteArray& content, const QTransform& textMatrix, const QFont& font,
                     double pixelSize, const QString& text)
{
    const QList<uint> characters = text.toUcs4();
    if (characters.isEmpty()) {
        return;
    }
    // Widths relative to the font's size, so that one font serves every size of its face; the
    // face's key is worked out once a string, not once a character.
    QFont unitFont = font;
    unitFont.setPixelSize(1000);
    const QString key = unitFont.key();
    int currentFont = -1;
    // Render mode 3 neither fills nor strokes, so the text can be selected and searched but is not
    // seen; one Tm places the whole string.
    content += "BT 3 Tr";
    for (const double entry : {textMatrix.m11(), textMatrix.m12(), textMatrix.m21(),
                               textMatrix.m22(), textMatrix.dx(), textMatrix.dy()}) {
        content += ' ';
        appendNumber(content, entry, 4);
    }
    content += " Tm";
    for (const uint character : characters) {
        int fontIndex = 0;
        const int code = codeFor(unitFont, key, character, &fontIndex);
        // A font switch, including one made by codeFor when a font fills, closes the current hex
        // string and selects the new /Qn at the same size.
        if (fontIndex != currentFont) {
            if (currentFont >= 0) {
                content += "> Tj";
            }
            content += " /Q" + QByteArray::number(fontIndex) + ' ';
            appendNumber(content, pixelSize);
            content += " Tf <";
            currentFont = fontIndex;
        }
        content += hexByte(code);
    }
    content += "> Tj ET\n";
}

// Each font is a Type3 font whose glyphs only declare their width with d0 and draw nothing; glyph
// gN names code N in the differences starting at 1, and ToUnicode maps codes back to text. It must
// follow every show call, since the returned resource entries name the fonts /Q0, /Q1 and so on in
// the order show created them.
QByteArray TextLayer::writeFonts(FileBuilder& file) const
{
    QByteArray entries;
    for (size_t i = 0; i < fonts_.size(); ++i) {
        const Font& font = fonts_[i];
        QByteArray charProcs;
        QByteArray differences;
        QByteArray widths;
        for (size_t code = 0; code < font.characters.size(); ++code) {
            QByteArray glyph = "g" + QByteArray::number(static_cast<qulonglong>(code) + 1);
            QByteArray procedure;
            appendNumber(procedure, font.widths[code]);
            procedure += " 0 d0";
            charProcs +=
                " /" + glyph + ' ' + QByteArray::number(file.addStream(procedure)) + " 0 R";
            differences += " /" + glyph;
            widths += ' ';
            appendNumber(widths, font.widths[code]);
        }
        const int toUnicode = file.addStream(toUnicodeCMap(font.characters));
        const QByteArray last = QByteArray::number(static_cast<qulonglong>(font.characters.size()));
        const int fontObject = file.addObject(
            "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 0 0] /FontMatrix [0.001 0 0 0.001 0 "
            "0] /CharProcs <<" +
            charProcs + " >> /Encoding << /Type /Encoding /Differences [1" + differences +
            "] >> /FirstChar 1 /LastChar " + last + " /Widths [" + widths + "] /ToUnicode " +
            QByteArray::number(toUnicode) + " 0 R /Resources << >> >>");
        entries += " /Q" + QByteArray::number(static_cast<qulonglong>(i)) + ' ' +
                   QByteArray::number(fontObject) + " 0 R";
    }
    return entries;
}

}  // namespace orvanta::pdf
