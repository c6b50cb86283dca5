// SPDX-License-Identifier: Apache-2.0
#include "plot_stamp.h"

#include <pwd.h>
#include <unistd.h>

#include <utility>

namespace orvanta {

QString filledStamp(const QString& stampTemplate, const StampFields& fields)
{
    // A scale of 0 or less reads as fit; otherwise six significant digits, so 1.5 stays 1.5 and a
    // third becomes 0.333333.
    const std::pair<QLatin1StringView, QString> values[] = {
        {QLatin1StringView("{file}"), fields.file},
        {QLatin1StringView("{sheet}"), fields.sheet},
        {QLatin1StringView("{date}"), fields.printed.toString(QStringLiteral("yyyy-MM-dd"))},
        {QLatin1StringView("{time}"), fields.printed.toString(QStringLiteral("HH:mm"))},
        {QLatin1StringView("{printer}"),
         fields.printer.isEmpty() ? QStringLiteral("default printer") : fields.printer},
        {QLatin1StringView("{scale}"),
         fields.scale > 0 ? QString::number(fields.scale, 'g', 6) : QStringLiteral("fit")},
        {QLatin1StringView("{user}"), fields.user},
    };
    // One pass over the template, so that a field's value is never read as a field.
    QString out;
    for (qsizetype at = 0; at < stampTemplate.size();) {
        bool replaced = false;
        for (const auto& [field, value] : values) {
            // With "{sheet}-{x}", {sheet} is taken whole at position 0, while {x} matches no field
            // and is copied one character at a time.
            if (QStringView(stampTemplate).sliced(at).startsWith(field)) {
                out += value;
                at += field.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += stampTemplate[at++];
        }
    }
    // Line breaks and other control characters would not stand on one line.
    for (QChar& c : out) {
        // Runs after filling, so tabs and line breaks in the callers' values become spaces too.
        if (c.category() == QChar::Other_Control) {
            c = u' ';
        }
    }
    // Cut last, so the limit counts the stamp as filled.
    return out.left(kMaxStampCharacters);
}

QString loginName()
{
    // The user database's name for the real user id comes first, and USER from the environment
    // only when there is no entry.
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_name != nullptr) {
        return QString::fromLocal8Bit(entry->pw_name);
    }
    return qEnvironmentVariable("USER");
}

}  // namespace orvanta
