// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDateTime>
#include <QString>

namespace orvanta {

// What a plot stamp's fields stand for on one page.
struct StampFields {
    QString file;  // the document's title
    QString sheet;
    QString printer;   // as the caller named it; empty for the default printer
    double scale = 0;  // 0: fitted
    QDateTime printed;
    QString user;
};

// The stamp's line: template with {file}, {sheet}, {date} (yyyy-MM-dd), {time} (HH:mm),
// {printer}, {scale} and {user} put in; any other text, braces included, as written. At most
// kMaxStampCharacters long, so that a line fits a corner of the page.
QString filledStamp(const QString& stampTemplate, const StampFields& fields);

// The name the host's user logs in with.
QString loginName();

inline constexpr int kMaxStampCharacters = 200;

}  // namespace orvanta
