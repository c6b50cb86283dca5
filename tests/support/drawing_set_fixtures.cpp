// SPDX-License-Identifier: Apache-2.0
#include "drawing_set_fixtures.h"

#include <QFile>

namespace quillset::fakes {
namespace {

// Escapes a PDF literal string. Backslashes go first so the backslashes added for parentheses are
// not doubled again; "a(b)" becomes "(a\(b\))". toLatin1 turns characters outside Latin-1 into
// '?'.
QByteArray pdfText(const QString& text)
{
    QByteArray escaped = text.toLatin1();
    escaped.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    return '(' + escaped + ')';
}

// n is a twelfth of the shorter side. For 612x792 it is 51: the frame is "36 36 540 720 re", the
// square is 51 pt wide at (306, 198), and the text baseline is at 792 - 72 - 51 = 669.
QByteArray pageContent(const FixturePage& page)
{
    const double w = page.sizePt.width();
    const double h = page.sizePt.height();
    const QByteArray n = QByteArray::number(std::min(w, h) / 12);
    // A frame, a cross, a filled square and the page's words.
    return "0 0 0 RG 3 w 36 36 " + QByteArray::number(w - 72) + ' ' + QByteArray::number(h - 72) +
           " re S\n36 36 m " + QByteArray::number(w - 36) + ' ' + QByteArray::number(h - 36) +
           " l S\n0 0 0 rg " + QByteArray::number(w / 2) + ' ' + QByteArray::number(h / 4) + ' ' +
           n + ' ' + n + " re f\nBT /F1 " + n + " Tf 72 " +
           QByteArray::number(h - 72 - n.toDouble()) + " Td " + pdfText(page.words) + " Tj ET\n";
}

}  // namespace

// Each offset is taken before its object is appended, giving the byte position its xref entry
// needs. Object 0 heads the table as the free entry, so /Size and the entry count are
// objects.size() + 1.
QByteArray assemblePdf(const QList<QByteArray>& objects, int rootObject)
{
    QByteArray file = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(file.size());
        file += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = file.size();
    file += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        // The offset is padded to ten digits so each entry keeps the fixed 20-byte form, as the
        // free entry above does.
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    file += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root " +
            QByteArray::number(rootObject) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) +
            "\n%%EOF\n";
    return file;
}

bool writeFixturePdf(const QString& path, const QList<FixturePage>& pages)
{
    // objects[k] is object k + 1, so add returns the new object's number.
    QList<QByteArray> objects;  // object n + 1
    auto add = [&](const QByteArray& body) {
        objects.append(body);
        return static_cast<int>(objects.size());
    };
    auto ref = [](int number) { return QByteArray::number(number) + " 0 R"; };

    const int font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The page tree takes its number now so each page can name it as Parent; its body is filled in
    // after the loop.
    const int pagesObject = add({});  // written once the kids are known
    QByteArray kids;
    QByteArray labels;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const FixturePage& page = pages[i];
        const QByteArray content = pageContent(page);
        const int contentObject = add("<< /Length " + QByteArray::number(content.size()) +
                                      " >>\nstream\n" + content + "endstream");
        const int pageObject =
            add("<< /Type /Page /Parent " + ref(pagesObject) + " /MediaBox [0 0 " +
                QByteArray::number(page.sizePt.width()) + ' ' +
                QByteArray::number(page.sizePt.height()) + "] /Rotate " +
                QByteArray::number(page.rotate) + " /Contents " + ref(contentObject) +
                " /Resources << /Font << /F1 " + ref(font) + " >> >> >>");
        kids += ref(pageObject) + ' ';
        if (!page.label.isEmpty()) {
            // The key is the page's 0-based index, and /P sets the label as the prefix for that
            // range.
            labels += QByteArray::number(i) + " << /P " + pdfText(page.label) + " >> ";
        }
    }
    // Object numbers start at 1, hence the - 1 for the list index.
    objects[pagesObject - 1] =
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    // The catalog is added last, so it is the highest-numbered object and the trailer's root;
    // /PageLabels appears only if some page has a label.
    const int catalog = add(
        "<< /Type /Catalog /Pages " + ref(pagesObject) +
        (labels.isEmpty() ? QByteArray() : " /PageLabels << /Nums [" + labels + "] >>") + " >>");

    const QByteArray file = assemblePdf(objects, catalog);
    QFile out(path);
    // False if the file does not open or not every byte is written.
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

QList<FixturePage> mixedDrawingSet()
{
    // Sizes are in points at 72 per inch: 8.5x11 in, 17x11 in, 34x22 in, and A1 (594x841 mm)
    // upright. No page is rotated.
    return {
        {{612, 792}, "A-101", "A-101 GROUND FLOOR", 0},
        {{1224, 792}, "A-102", "A-102 UPPER FLOOR", 0},
        {{2448, 1584}, "S-201", "S-201 FOUNDATIONS", 0},
        {{1684, 2384}, "D-1", "D-1 DETAILS", 0},
    };
}

}  // namespace quillset::fakes
