// SPDX-License-Identifier: Apache-2.0
#include "svg_drawing.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <optional>

#include "sheet_size_codes.h"

namespace orvanta {
namespace {

constexpr double kMmPerInch = 25.4;

// Keeps the file's bytes and parses them afresh on every paint. The painter arrives scaled to
// sheet millimetres, so rendering into (0, 0)–sizeMm fills the sheet whatever the file's own
// viewBox.
class SvgArtwork : public SheetArtwork {
public:
    explicit SvgArtwork(QByteArray xml) : xml_(std::move(xml)) {}

    bool paint(QPainter& painter, const QSizeF& sizeMm, QString* why) const override
    {
        QSvgRenderer renderer(xml_);
        if (!renderer.isValid()) {
            *why = QStringLiteral("the SVG file cannot be drawn");
            return false;
        }
        renderer.render(&painter, QRectF(QPointF(0, 0), sizeMm));
        return true;
    }

private:
    QByteArray xml_;
};

// A length in millimetres from an SVG width or height; none for a percentage or nonsense.
std::optional<double> lengthMm(const QString& text)
{
    // Matches a plain unsigned number with an optional exponent and one of six optional units.
    // Percentages, em, ex and negative numbers do not match.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*([+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)\s*(px|in|mm|cm|pt|pc)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const double value = match.captured(1).toDouble();
    const QString unit = match.captured(2);
    // A bare number is taken as px at 96 per inch: "600" gives 158.75 mm, and "8.5in" gives 215.9
    // mm.
    const double mmPerUnit = unit == u"in"   ? kMmPerInch
                             : unit == u"mm" ? 1.0
                             : unit == u"cm" ? 10.0
                             : unit == u"pt" ? kMmPerInch / 72
                             : unit == u"pc" ? kMmPerInch / 6
                                             : kMmPerInch / 96;  // px, or no unit
    const double mm = value * mmPerUnit;
    // Zero is refused, and so is any value that overflows to infinity.
    if (!std::isfinite(mm) || !(mm > 0.0)) {
        return std::nullopt;
    }
    return mm;
}

struct SvgHeader {
    QString title;
    std::optional<double> widthMm;
    std::optional<double> heightMm;
    std::optional<QSizeF> viewBoxMm;
};

// The root's size attributes and the title among its children, read without building a tree.
std::optional<SvgHeader> readHeader(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    // The root must be an svg element; any other root, or unreadable XML, gives none.
    if (!reader.readNextStartElement() || reader.name() != u"svg") {
        return std::nullopt;
    }
    SvgHeader header;
    const QXmlStreamAttributes attributes = reader.attributes();
    header.widthMm = lengthMm(attributes.value(QStringLiteral("width")).toString());
    header.heightMm = lengthMm(attributes.value(QStringLiteral("height")).toString());
    const QStringList box =
        attributes.value(QStringLiteral("viewBox"))
            .toString()
            .split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    // Only the viewBox's width and height count, read as px. A malformed entry reads as 0 and is
    // then refused by the positive check.
    if (box.size() == 4) {
        const double width = box[2].toDouble() * kMmPerInch / 96;
        const double height = box[3].toDouble() * kMmPerInch / 96;
        if (std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0) {
            header.viewBoxMm = QSizeF(width, height);
        }
    }
    // Scans only the root's direct children, skipping each one's subtree, and takes the first
    // title found; without one the title stays empty.
    while (reader.readNextStartElement()) {
        if (reader.name() == u"title") {
            header.title =
                reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
            break;
        }
        reader.skipCurrentElement();
    }
    return header;
}

}  // namespace

bool isSvgDocument(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    // Checks only the root element's name; whether the file renders is left to loadSvgDrawing.
    return reader.readNextStartElement() && reader.name() == u"svg";
}

DrawingLoad loadSvgDrawing(const QByteArray& xml, const QString& fallbackName)
{
    const std::optional<SvgHeader> header = readHeader(xml);
    // The header must parse and the whole file must render, so a file with a valid root but broken
    // content still fails here.
    if (!header || !QSvgRenderer(xml).isValid()) {
        return DrawingLoad::failed(QStringLiteral("the SVG file is damaged"));
    }
    QSizeF sizeMm;
    // When both width and height are given, the viewBox is ignored.
    if (header->widthMm && header->heightMm) {
        sizeMm = QSizeF(*header->widthMm, *header->heightMm);
    } else if (header->viewBoxMm) {
        // A missing width or height is the viewBox's, scaled as the other one is.
        const QSizeF box = *header->viewBoxMm;
        // The given side sets the scale, and the viewBox's proportions give the other side. For
        // example, viewBox 0 0 400 300 is 105.83 × 79.375 mm, and width="210mm" scales it by about
        // 1.984 to 210 × 157.5 mm. With neither side given, the viewBox is used as px.
        const double scale = header->widthMm    ? *header->widthMm / box.width()
                             : header->heightMm ? *header->heightMm / box.height()
                                                : 1.0;
        sizeMm = box * scale;
    } else {
        // Also reached when one side is given but there is no usable viewBox.
        return DrawingLoad::failed(QStringLiteral("the SVG file gives no size"));
    }
    Sheet sheet;
    // The first title names the sheet; without one, the caller's fallback name is used.
    sheet.name = header->title.isEmpty() ? fallbackName : header->title;
    sheet.sizeMm = sizeMm;
    sheet.sizeCode = sheetSizeCode(sizeMm);
    sheet.artwork = std::make_shared<SvgArtwork>(xml);
    Drawing drawing;
    drawing.sheets.append(std::move(sheet));
    return {std::move(drawing), {}};
}

}  // namespace orvanta
