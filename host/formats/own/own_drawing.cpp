// SPDX-License-Identifier: Apache-2.0
#include "own_drawing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace orvanta {
namespace {

// What is wrong with a value that should be a 32-bit whole number; empty when nothing is.
QString wholeNumberProblem(const QJsonValue& value)
{
    // JSON numbers are doubles. An absent value is told apart from null, strings and other types.
    // For example, 2.5 is not whole, 3e9 is out of range, and −2147483648 passes.
    if (!value.isDouble()) {
        return value.isUndefined() ? QStringLiteral("is missing")
                                   : QStringLiteral("is not a number");
    }
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d)) {
        return QStringLiteral("is not a whole number");
    }
    if (d < -2147483648.0 || d > 2147483647.0) {
        return QStringLiteral("is outside the range of a 32-bit whole number");
    }
    return {};
}

// A value wholeNumberProblem accepted, or the fallback where it is absent. QJsonValue::toInt
// would turn the lowest 32-bit value into the fallback.
int wholeNumber(const QJsonValue& value, int fallback)
{
    // Meant only for values wholeNumberProblem passed. Such a value is a whole double within
    // range, so the cast is exact.
    return value.isUndefined() ? fallback : static_cast<int>(value.toDouble());
}

// Reads an array of exactly count finite numbers.
std::optional<QList<double>> numbers(const QJsonValue& value, int count)
{
    // A non-array value gives an empty QJsonArray, so isArray is tested as well. A single
    // non-number, NaN or infinite element refuses the whole array.
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != count) {
        return std::nullopt;
    }
    QList<double> out;
    for (const QJsonValue& element : array) {
        if (!element.isDouble() || !std::isfinite(element.toDouble())) {
            return std::nullopt;
        }
        out.append(element.toDouble());
    }
    return out;
}

std::optional<DrawingItem> parseItem(const QJsonValue& value)
{
    // The object must hold exactly one key. {"line": [0, 0, 10, 10]} gives a line from (0, 0) to
    // (10, 10), while an object with both "line" and "rect" is refused. An absent key yields an
    // undefined value, which numbers refuses, so the next kind is tried.
    const QJsonObject item = value.toObject();
    if (!value.isObject() || item.size() != 1) {
        return std::nullopt;
    }
    if (const auto n = numbers(item.value(QStringLiteral("line")), 4)) {
        return LineItem{{(*n)[0], (*n)[1]}, {(*n)[2], (*n)[3]}};
    }
    if (const auto n = numbers(item.value(QStringLiteral("rect")), 4)) {
        return RectItem{{(*n)[0], (*n)[1], (*n)[2], (*n)[3]}};
    }
    if (const auto n = numbers(item.value(QStringLiteral("circle")), 3)) {
        return CircleItem{{(*n)[0], (*n)[1]}, (*n)[2]};
    }
    const QJsonArray text = item.value(QStringLiteral("text")).toArray();
    // A text needs two numbers for its position and then a string.
    if (text.size() == 3 && text[0].isDouble() && text[1].isDouble() && text[2].isString()) {
        return TextItem{{text[0].toDouble(), text[1].toDouble()}, text[2].toString()};
    }
    return std::nullopt;
}

// The sheet comes back whole or not at all. On refusal, why names the sheet and the first problem.
std::optional<Sheet> parseSheet(const QJsonValue& value, QString& why)
{
    const QJsonObject object = value.toObject();
    Sheet sheet;
    sheet.name = object.value(QStringLiteral("name")).toString();
    if (!value.isObject() || sheet.name.isEmpty()) {
        why = QStringLiteral("every sheet needs a non-empty \"name\"");
        return std::nullopt;
    }
    // An absent "paperSize" is reported as missing, so the field is required and the fallback 0 is
    // never used.
    const QJsonValue sizeCode = object.value(QStringLiteral("paperSize"));
    if (const QString problem = wholeNumberProblem(sizeCode); !problem.isEmpty()) {
        why = QStringLiteral("sheet \"%1\" needs a whole-number \"paperSize\": it %2")
                  .arg(sheet.name, problem);
        return std::nullopt;
    }
    sheet.sizeCode = static_cast<SheetSizeCode>(wholeNumber(sizeCode, 0));
    // The size follows from the code unless "size" is present. A "size" that is present but null,
    // wrong in length, or not positive refuses the sheet.
    sheet.sizeMm = defaultSheetSize(sheet.sizeCode);
    if (object.contains(QStringLiteral("size"))) {
        const auto size = numbers(object.value(QStringLiteral("size")), 2);
        if (!size || (*size)[0] <= 0 || (*size)[1] <= 0) {
            why = QStringLiteral("sheet \"%1\" has a \"size\" that is not two positive numbers")
                      .arg(sheet.name);
            return std::nullopt;
        }
        sheet.sizeMm = QSizeF((*size)[0], (*size)[1]);
    }
    const QJsonValue items = object.value(QStringLiteral("items"));
    // Absent "items" leave the sheet empty, because toArray of an undefined value is an empty
    // array.
    if (!items.isUndefined() && !items.isArray()) {
        why = QStringLiteral("sheet \"%1\" has \"items\" that are not a list").arg(sheet.name);
        return std::nullopt;
    }
    for (const QJsonValue& itemValue : items.toArray()) {
        const std::optional<DrawingItem> item = parseItem(itemValue);
        if (!item) {
            why =
                QStringLiteral("sheet \"%1\" has an item that is not a line, rect, circle or text")
                    .arg(sheet.name);
            return std::nullopt;
        }
        sheet.items.append(*item);
    }
    return sheet;
}

}  // namespace

// Always refuses, with its reason in *why.
bool SheetArtwork::writePage(const PageFrame&, QByteArray*, QString* why, QStringList*) const
{
    *why = QStringLiteral("this sheet is drawn, not placed");
    return false;
}

DrawingLoad parseDrawing(const QByteArray& json)
{
    // Whitespace-only input is reported as empty before the parser sees it.
    if (json.trimmed().isEmpty()) {
        return DrawingLoad::failed(QStringLiteral("the file is empty"));
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The file ends in the middle of an object, array, string or number.
        const bool truncated = parseError.error == QJsonParseError::UnterminatedObject ||
                               parseError.error == QJsonParseError::UnterminatedArray ||
                               parseError.error == QJsonParseError::UnterminatedString ||
                               parseError.error == QJsonParseError::TerminationByNumber;
        // The offset is the byte position the parser reports.
        return DrawingLoad::failed(
            QStringLiteral("%1 JSON at byte %2: %3")
                .arg(truncated ? QStringLiteral("truncated") : QStringLiteral("malformed"))
                .arg(parseError.offset)
                .arg(parseError.errorString()));
    }
    const QJsonObject root = document.object();
    if (!document.isObject() ||
        root.value(QStringLiteral("format")).toString() != QStringLiteral("orvanta-drawing")) {
        return DrawingLoad::failed(
            QStringLiteral("not an Orvanta drawing (\"format\" is not \"orvanta-drawing\")"));
    }
    // A missing or non-numeric version reads as −1 and is refused. JSON 1 and 1.0 both pass.
    if (root.value(QStringLiteral("version")).toDouble(-1) != 1.0) {
        return DrawingLoad::failed(QStringLiteral("unsupported \"version\" (only 1 is known)"));
    }

    Drawing drawing;
    // These three fields may be absent, but if present each must be a whole 32-bit number. The
    // defaults that follow are 3, 0 and 0.
    for (const QLatin1StringView field :
         {QLatin1StringView("type"), QLatin1StringView("currentSheet"),
          QLatin1StringView("loadErrors")}) {
        const QJsonValue value = root.value(field);
        if (const QString problem = wholeNumberProblem(value);
            !value.isUndefined() && !problem.isEmpty()) {
            return DrawingLoad::failed(QStringLiteral("\"%1\" %2").arg(field, problem));
        }
    }
    drawing.type = wholeNumber(root.value(QStringLiteral("type")), 3);
    drawing.currentSheet = wholeNumber(root.value(QStringLiteral("currentSheet")), 0);
    drawing.loadErrors = wholeNumber(root.value(QStringLiteral("loadErrors")), 0);

    // A "sheets" value that is not an array reads as empty and is refused here.
    const QJsonArray sheets = root.value(QStringLiteral("sheets")).toArray();
    if (sheets.isEmpty()) {
        return DrawingLoad::failed(QStringLiteral("the drawing has no sheets"));
    }
    QSet<QString> names;
    for (const QJsonValue& sheetValue : sheets) {
        QString why;
        std::optional<Sheet> sheet = parseSheet(sheetValue, why);
        if (!sheet) {
            return DrawingLoad::failed(why);
        }
        // Callers find the ends of the sheet sequence by comparing names.
        if (names.contains(sheet->name)) {
            return DrawingLoad::failed(
                QStringLiteral("two sheets are named \"%1\"").arg(sheet->name));
        }
        names.insert(sheet->name);
        drawing.sheets.append(std::move(*sheet));
    }
    // Checked only after every sheet is read: with 2 sheets, "currentSheet": 2 is refused.
    if (drawing.currentSheet < 0 || drawing.currentSheet >= drawing.sheets.size()) {
        return DrawingLoad::failed(
            QStringLiteral("\"currentSheet\" names no sheet of the drawing"));
    }
    return {std::move(drawing), {}};
}

namespace {

// Leading whitespace is ignored. An empty or whitespace-only head also counts as JSON, so when
// this reader is reached, parseDrawing reports the file as empty.
bool recognisesJson(QByteArrayView head)
{
    head = head.trimmed();
    return head.isEmpty() || head.startsWith('{') || head.startsWith('[');
}

DrawingLoad readJson(const DrawingFile& file)
{
    // readWhole gives nothing only when the file exceeds the limit, so that is the one failure
    // reported.
    const std::optional<QByteArray> json = file.readWhole(kMaxDrawingFileBytes);
    return json ? parseDrawing(*json) : DrawingLoad::failed(fileTooLarge(kMaxDrawingFileBytes));
}

}  // namespace

// Pairs the content test with the reader. The registry asks this format third.
const DrawingFormat kOwnDrawingFormat{recognisesJson, readJson};

}  // namespace orvanta
