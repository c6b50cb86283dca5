// SPDX-License-Identifier: Apache-2.0
#include "headless_options.h"

#include <numeric>
#include <vector>

#include "engine/paper_choice.h"
#include "engine/print_run.h"
#include "engine/scale_text.h"
#include "settings/size_settings.h"

namespace quillset::headless {
namespace {

// SIZE in --printer SIZE=NAME and --scale SIZE=VALUE: the size categories it names, "all" for
// every one of them.
std::optional<std::vector<std::size_t>> sizeIndices(const QString& size)
{
    // A name's position in this list is the index returned for it, and that index is the slot it
    // fills in the per-size arrays of HeadlessOptions. For example, "A" gives 0 and "other" gives
    // 5. The match is case-sensitive, so "a" or "All" is refused.
    static const QStringList kSizes{QStringLiteral("A"), QStringLiteral("B"),
                                    QStringLiteral("C"), QStringLiteral("D"),
                                    QStringLiteral("E"), QStringLiteral("other")};
    if (size == QStringLiteral("all")) {
        std::vector<std::size_t> every(kSizes.size());
        // Fills every slot with 0, 1, 2 and so on up to the list's size, so "all" touches each
        // category once, in list order.
        std::iota(every.begin(), every.end(), std::size_t{0});
        return every;
    }
    // indexOf gives -1 for a name not in the list, including an empty SIZE such as "=fit", and
    // that ends as nullopt.
    const qsizetype index = kSizes.indexOf(size);
    if (index < 0) {
        return std::nullopt;
    }
    return std::vector<std::size_t>{static_cast<std::size_t>(index)};
}

// The largest scale Orvanta prints at: sheet millimetres to page millimetres.
constexpr double kLargestScale = 10000.0;

// The scale text a --scale value stands for: "fit" is 0.0; a ratio as drawings write it, 1:50
// or 50:1, is its quotient; anything else must be a number from 0 to the largest scale.
std::optional<QString> scaleSetting(const QString& text)
{
    if (text == QStringLiteral("fit")) {
        // Only the exact word "fit" maps here. A plain "0" takes the number branch below and is
        // passed on as typed.
        return QStringLiteral("0.0");
    }
    std::optional<double> number;
    // A text with exactly one colon is read as a ratio. Text with no colon, or with two or more
    // (such as "1:2:3"), goes whole to parseScaleText.
    const QStringList ratio = text.split(u':');
    if (ratio.size() == 2) {
        const std::optional<double> paper = parseScaleText(ratio[0].toStdString());
        const std::optional<double> drawing = parseScaleText(ratio[1].toStdString());
        // Both sides must parse and be above zero. "0:50" or "1:0" leaves number empty, so the
        // range check below refuses it, and the division never sees a zero.
        if (paper && drawing && *paper > 0.0 && *drawing > 0.0) {
            // "1:50" gives 0.02 and "50:1" gives 50.
            number = *paper / *drawing;
        }
    } else {
        number = parseScaleText(text.toStdString());
    }
    // The bounds are inclusive: 10000 passes, while "20000:1" (20000) fails, as does a negative
    // number.
    if (!number || *number < 0.0 || *number > kLargestScale) {
        return std::nullopt;
    }
    // A ratio is sent on as its quotient with 15 significant digits, so "1:50" becomes "0.02" and
    // "1:3" becomes "0.333333333333333". A plain number is returned exactly as it was typed.
    return ratio.size() == 2 ? QString::number(*number, 'g', 15) : text;
}

// The paper text a --paper value stands for: "usual" is the size's usual paper; "own" and
// papers as the settings keep them stand for themselves.
std::optional<QString> paperSetting(const QString& text)
{
    if (text == QStringLiteral("usual")) {
        // An engaged optional holding empty text, so the override still replaces the stored paper.
        // A nullopt here would instead mean the value was refused.
        return QString();
    }
    // Empty text is refused before parsing, so "--paper A=" is an error and not the same as
    // "usual". parsePaperText's result is used only to accept or refuse.
    if (text.isEmpty() || !parsePaperText(text.toStdString())) {
        return std::nullopt;
    }
    // The accepted text is returned unchanged; nothing is normalized here.
    return text;
}

// The category indices SIZE named, with the VALUE text found after the first '='.
struct SizeAssignment {
    std::vector<std::size_t> sizes;
    QString value;
};

// Splits SIZE=VALUE; the error names the option as it was given.
std::variant<SizeAssignment, UsageError> sizeAssignment(const QString& option, const QString& value)
{
    const qsizetype equals = value.indexOf(u'=');
    // Only the first '=' splits. "B=1:50" gives sizes {1} and value "1:50", while "A=x=y" keeps
    // "x=y" as its value. With no '=' at all, SIZE is never looked up.
    auto sizes = equals < 0 ? std::nullopt : sizeIndices(value.left(equals));
    if (!sizes) {
        return UsageError{QStringLiteral("%1 %2: expected SIZE=VALUE with SIZE one of A, B, C, "
                                         "D, E, other, all")
                              .arg(option, value)};
    }
    // VALUE may be empty: "A=" yields empty text, which --printer stores as given.
    return SizeAssignment{std::move(*sizes), value.mid(equals + 1)};
}

}  // namespace

// Arguments are read in order, and the first error returns at once. Options holding one value
// (such as --copies, --units and --pdf-dir) keep the last one given, while --list and --sheets
// collect every value.
std::variant<HeadlessOptions, UsageError> parseHeadlessOptions(const QStringList& arguments)
{
    HeadlessOptions options;
    bool onlyPaths = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" and any argument not starting with '-' is a path. After "--" has been seen,
        // every argument is a path.
        if (onlyPaths || !argument.startsWith(u'-') || argument == u'-') {
            options.paths << argument;
            continue;
        }
        // Options with a value take it from "--option=value" or from the next argument.
        QString name = argument;
        std::optional<QString> inlineValue;
        // Only long options split at '='. "-r=1" keeps its whole text as the name and so ends as
        // an unknown option.
        if (argument.startsWith(QStringLiteral("--")) && argument.contains(u'=')) {
            name = argument.section(u'=', 0, 0);
            // section from field 1 to the end keeps any further '=': "--list=a=b" gives "a=b". A
            // flag given an inline value, such as "--quiet=no", just ignores that value.
            inlineValue = argument.section(u'=', 1);
        }
        // This is called only by options that take a value. Taking the next argument advances i,
        // so the loop skips it. The next argument is taken even if it starts with '-': "--stamp
        // --quiet" makes the stamp "--quiet".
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
            // The "--" itself is not kept as a path, but a second "--" after it is.
            onlyPaths = true;
        } else if (name == QStringLiteral("--print")) {
            // The mode itself.
        } else if (name == QStringLiteral("-r") || name == QStringLiteral("--recursive")) {
            options.recursive = true;
        } else if (name == QStringLiteral("-q") || name == QStringLiteral("--quiet")) {
            options.quiet = true;
        } else if (name == QStringLiteral("--dry-run")) {
            options.dryRun = true;
        } else if (name == QStringLiteral("--list")) {
            const std::optional<QString> file = value();
            // "--list=" gives an engaged but empty value, which is refused just like a missing
            // one.
            if (!file || file->isEmpty()) {
                return UsageError{QStringLiteral("--list needs a print list file")};
            }
            options.lists << *file;
        } else if (name == QStringLiteral("--sheets")) {
            const std::optional<QString> pattern = value();
            if (!pattern || pattern->isEmpty()) {
                return UsageError{QStringLiteral("--sheets needs a sheet name or pattern")};
            }
            options.sheets << *pattern;
        } else if (name == QStringLiteral("--pdf-dir")) {
            const std::optional<QString> folder = value();
            if (!folder || folder->isEmpty()) {
                return UsageError{QStringLiteral("--pdf-dir needs a folder")};
            }
            options.pdfDir = *folder;
        } else if (name == QStringLiteral("--units")) {
            const std::optional<QString> units = value();
            if (!units || (*units != QStringLiteral("mm") && *units != QStringLiteral("inch") &&
                           *units != QStringLiteral("drawing"))) {
                return UsageError{QStringLiteral("--units %1: the units must be mm, inch or "
                                                 "drawing")
                                      .arg(units.value_or(QString()))};
            }
            // "drawing" is stored as empty text in an engaged optional, which differs from leaving
            // units unset.
            options.units = *units == QStringLiteral("drawing") ? QString() : *units;
        } else if (name == QStringLiteral("--copies")) {
            const std::optional<QString> text = value();
            // copiesFromText alone decides what counts; a missing value skips it and is refused
            // the same way.
            const std::optional<int> copies = text ? copiesFromText(*text) : std::nullopt;
            if (!copies) {
                return UsageError{QStringLiteral("--copies %1: the number of copies must be a "
                                                 "whole number from 1 to %2")
                                      .arg(text.value_or(QString()))
                                      .arg(kMaxCopies)};
            }
            options.copies = *copies;
        } else if (name == QStringLiteral("--jobs")) {
            const std::optional<QString> text = value();
            bool isNumber = false;
            // toInt leaves isNumber false for text that is not a number, and a missing value never
            // sets it. So "--jobs x", "--jobs 0" and "--jobs 33" (above kMaxJobs, 32) are all
            // refused.
            const int jobs = text ? text->toInt(&isNumber) : 0;
            if (!isNumber || jobs < 1 || jobs > kMaxJobs) {
                return UsageError{QStringLiteral("--jobs %1: the number of runs at once must be "
                                                 "a whole number from 1 to %2")
                                      .arg(text.value_or(QString()))
                                      .arg(kMaxJobs)};
            }
            options.jobs = jobs;
        } else if (name == QStringLiteral("--stamp")) {
            const std::optional<QString> stamp = value();
            // Only a missing value is an error. An empty template is accepted and turns the stamp
            // off.
            if (!stamp) {
                return UsageError{
                    QStringLiteral("--stamp needs a template, such as "
                                   "'{file} {sheet} {date}'")};
            }
            options.stamp = *stamp;
        } else if (name == QStringLiteral("--existing-pdf")) {
            const std::optional<QString> choice = value();
            if (!choice ||
                (*choice != QStringLiteral("keep") && *choice != QStringLiteral("replace"))) {
                return UsageError{
                    QStringLiteral("--existing-pdf %1: the choice must be keep or replace")
                        .arg(choice.value_or(QString()))};
            }
            // "keep" stores an explicit false, so it overrides the stored choice rather than
            // leaving it unset.
            options.replacePdfs = *choice == QStringLiteral("replace");
        } else if (name == QStringLiteral("--report")) {
            const std::optional<QString> file = value();
            if (!file || file->isEmpty()) {
                return UsageError{QStringLiteral("--report needs a file name")};
            }
            options.reportPath = *file;
        } else if (name == QStringLiteral("--printer") || name == QStringLiteral("--scale") ||
                   name == QStringLiteral("--paper")) {
            const std::optional<QString> assignment = value();
            if (!assignment) {
                return UsageError{QStringLiteral("%1 needs SIZE=VALUE").arg(name)};
            }
            auto parsed = sizeAssignment(name, *assignment);
            // The error already names the option and its value as given, so it is returned
            // unchanged.
            if (auto* error = std::get_if<UsageError>(&parsed)) {
                return *error;
            }
            const auto& [sizes, text] = std::get<SizeAssignment>(parsed);
            // A printer name is kept exactly as given and is not checked here. Only --scale and
            // --paper replace the text with their checked form.
            std::optional<QString> setting = text;
            if (name == QStringLiteral("--scale")) {
                setting = scaleSetting(text);
                if (!setting) {
                    return UsageError{
                        QStringLiteral(
                            "--scale %1: the scale must be fit, a number from 0 to 10000 or a "
                            "ratio such as 1:50")
                            .arg(*assignment)};
                }
            }
            if (name == QStringLiteral("--paper")) {
                setting = paperSetting(text);
                if (!setting) {
                    return UsageError{
                        QStringLiteral("--paper %1: the paper must be own (the sheet's own size), "
                                       "usual, a paper such as a1, ansi-d or letter, or a name "
                                       "that ends in its size, such as na_d_22x34in")
                            .arg(*assignment)};
                }
            }
            // The option's name picks which per-size array to fill. Anything that is neither
            // --printer nor --scale can only be --paper at this point.
            auto& settings = name == QStringLiteral("--printer") ? options.printers
                             : name == QStringLiteral("--scale") ? options.scales
                                                                 : options.papers;
            // Slots are overwritten in argument order. "--scale all=fit --scale A=1:50" leaves A
            // at "0.02" and every other size at "0.0".
            for (const std::size_t index : sizes) {
                settings[index] = setting;
            }
        } else {
            // The message repeats the whole argument, including any inline value.
            return UsageError{QStringLiteral("unknown option %1").arg(argument)};
        }
    }
    // This is checked after the loop, so options and paths may come in any order. A --list alone
    // is enough, while "--" with nothing after it leaves nothing to print.
    if (options.paths.isEmpty() && options.lists.isEmpty()) {
        return UsageError{QStringLiteral("--print needs at least one file or folder")};
    }
    return options;
}

QString headlessUsage()
{
    // The exit statuses listed here are the values of ExitStatus, and 10000 is kLargestScale,
    // which scaleSetting enforces.
    return QStringLiteral(
        "  quillset --print [options] [--] PATH...\n"
        "    Prints the drawings without a window and exits. A PATH that is a file is printed as\n"
        "    given; a folder contributes its .orvdrw, .drw, .dxf, .dwg, .pdf, .svg and .svgz\n"
        "    files in name order.\n"
        "    -r, --recursive         also walk the subfolders, in name order\n"
        "    --printer SIZE=NAME     print SIZE sheets on printer NAME for this run\n"
        "    --scale SIZE=VALUE      print SIZE sheets at scale VALUE: a number up to 10000, a\n"
        "                            ratio such as 1:50, or 0 or fit to fit the page\n"
        "    --paper SIZE=PAPER      print SIZE sheets on PAPER: own (the sheet's own size at its\n"
        "                            scale), usual (Letter for A, 11 x 17 for B to E), or a\n"
        "                            paper such as letter, a1, ansi-d, arch-d, iso_a2_420x594mm\n"
        "                            SIZE is one of A, B, C, D, E, other, or all for every size\n"
        "    --units UNIT            read drawings that name no unit in UNIT: mm, inch, or\n"
        "                            drawing to decide by what each drawing holds\n"
        "    --report FILE           write one JSON line per file to FILE as the run goes\n"
        "    --pdf-dir DIR           the PDF printers write this run's files into DIR, also\n"
        "                            through a host that is already running\n"
        "    --copies N              print N copies of every page (1 to 999)\n"
        "    --jobs N                print N drawings at once, each its own run of the host;\n"
        "                            the console and the report still go in list order\n"
        "                            (default: the number of processor cores)\n"
        "    --stamp TEMPLATE        print TEMPLATE small in a corner of every page, with\n"
        "                            {file}, {sheet}, {date}, {time}, {printer}, {scale} and\n"
        "                            {user} filled in; '' for none\n"
        "    --list FILE             print the drawings a print list file (.qslist) names, a\n"
        "                            path a line, before the PATHs; repeat it for more\n"
        "    --sheets PATTERN        print only the sheets PATTERN names, a name or a glob such\n"
        "                            as 'plan*' (any case); repeat it for more\n"
        "    --dry-run               open every drawing and list each sheet with its size,\n"
        "                            printer, paper, orientation and scale; print nothing\n"
        "    --existing-pdf CHOICE   a PDF set whose name is taken in the folder: keep (named\n"
        "                            NAME (2).pdf beside the file) or replace the file\n"
        "    --                      every argument after it is a path, even one starting with -\n"
        "    -q, --quiet             report only failures\n"
        "    Exit status: 0 all printed, 1 some failed, 2 usage or no file found,\n"
        "    3 Orvanta not running, 130 interrupted.\n");
}

}  // namespace quillset::headless
