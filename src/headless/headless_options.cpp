#include "headless_options.h"

#include "engine/scale_text.h"

namespace quillset::headless {
namespace {

// SIZE in --printer SIZE=NAME and --scale SIZE=VALUE.
std::optional<int> sizeIndex(const QString& size)
{
    static const QStringList kSizes{QStringLiteral("A"), QStringLiteral("B"),
                                    QStringLiteral("C"), QStringLiteral("D"),
                                    QStringLiteral("E"), QStringLiteral("other")};
    const qsizetype index = kSizes.indexOf(size);
    return index < 0 ? std::nullopt : std::optional<int>(static_cast<int>(index));
}

// Splits SIZE=VALUE; the error names the option as it was given.
std::variant<std::pair<int, QString>, UsageError> sizeAssignment(const QString& option,
                                                                 const QString& value)
{
    const qsizetype equals = value.indexOf(u'=');
    const std::optional<int> index = equals < 0 ? std::nullopt : sizeIndex(value.left(equals));
    if (!index) {
        return UsageError{QStringLiteral("%1 %2: expected SIZE=VALUE with SIZE one of A, B, C, "
                                         "D, E, other")
                              .arg(option, value)};
    }
    return std::pair<int, QString>{*index, value.mid(equals + 1)};
}

}  // namespace

std::variant<HeadlessOptions, UsageError> parseHeadlessOptions(const QStringList& arguments)
{
    HeadlessOptions options;
    bool onlyPaths = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (onlyPaths || !argument.startsWith(u'-') || argument == u'-') {
            options.paths << argument;
            continue;
        }
        // Options with a value take it from "--option=value" or from the next argument.
        QString name = argument;
        std::optional<QString> inlineValue;
        if (argument.startsWith(QStringLiteral("--")) && argument.contains(u'=')) {
            name = argument.section(u'=', 0, 0);
            inlineValue = argument.section(u'=', 1);
        }
        const auto value = [&]() -> std::optional<QString> {
            if (inlineValue) {
                return inlineValue;
            }
            if (i + 1 < arguments.size()) {
                return arguments[++i];
            }
            return std::nullopt;
        };

        if (name == QStringLiteral("--")) {
            onlyPaths = true;
        } else if (name == QStringLiteral("--print")) {
            // The mode itself.
        } else if (name == QStringLiteral("-r") || name == QStringLiteral("--recursive")) {
            options.recursive = true;
        } else if (name == QStringLiteral("-q") || name == QStringLiteral("--quiet")) {
            options.quiet = true;
        } else if (name == QStringLiteral("--report")) {
            const std::optional<QString> file = value();
            if (!file || file->isEmpty()) {
                return UsageError{QStringLiteral("--report needs a file name")};
            }
            options.reportPath = *file;
        } else if (name == QStringLiteral("--printer") || name == QStringLiteral("--scale")) {
            const std::optional<QString> assignment = value();
            if (!assignment) {
                return UsageError{QStringLiteral("%1 needs SIZE=VALUE").arg(name)};
            }
            auto parsed = sizeAssignment(name, *assignment);
            if (auto* error = std::get_if<UsageError>(&parsed)) {
                return *error;
            }
            const auto [index, text] = std::get<std::pair<int, QString>>(parsed);
            if (name == QStringLiteral("--printer")) {
                options.printers[static_cast<std::size_t>(index)] = text;
            } else if (text == QStringLiteral("fit")) {
                options.scales[static_cast<std::size_t>(index)] = QStringLiteral("0.0");
            } else if (const std::optional<double> number = parseScaleText(text.toStdString());
                       number && *number >= 0.0) {
                options.scales[static_cast<std::size_t>(index)] = text;
            } else {
                return UsageError{
                    QStringLiteral("--scale %1: the scale must be a number of 0 or more, or fit")
                        .arg(*assignment)};
            }
        } else {
            return UsageError{QStringLiteral("unknown option %1").arg(argument)};
        }
    }
    if (options.paths.isEmpty()) {
        return UsageError{QStringLiteral("--print needs at least one file or folder")};
    }
    return options;
}

QString headlessUsage()
{
    return QStringLiteral(
        "  quillset --print [options] PATH...\n"
        "    Prints the drawings without a window and exits. A PATH that is a file is printed as\n"
        "    given; a folder contributes its .orvdrw and .drw files in name order.\n"
        "    -r, --recursive         also walk the subfolders, in name order\n"
        "    --printer SIZE=NAME     print SIZE sheets on printer NAME for this run\n"
        "    --scale SIZE=VALUE      print SIZE sheets at scale VALUE (0 or fit: fit the page)\n"
        "                            SIZE is one of A, B, C, D, E, other\n"
        "    --report FILE           write one JSON line per file to FILE as the run goes\n"
        "    -q, --quiet             report only failures\n"
        "    Exit status: 0 all printed, 1 some failed, 2 usage or no file found,\n"
        "    3 Orvanta not running, 130 interrupted.\n");
}

}  // namespace quillset::headless
