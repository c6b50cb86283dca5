// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <variant>

#include "engine/size_category.h"

namespace quillset::headless {

// What `quillset --print` was asked to do.
struct HeadlessOptions {
    QStringList paths;
    bool recursive = false;
    bool quiet = false;
    bool dryRun = false;  // open every drawing and say what each sheet would print with
    QStringList sheets;   // names or globs of the sheets to print; empty: every sheet
    QStringList lists;    // print list files whose drawings are printed before the paths
    QString reportPath;   // empty: no report
    QString pdfDir;       // where this run's PDF printers write; empty: the host's folder
    // Per size category, a printer or scale text that replaces the stored one for this run.
    std::array<std::optional<QString>, kSizeCategoryCount> printers;
    std::array<std::optional<QString>, kSizeCategoryCount> scales;
    std::array<std::optional<QString>, kSizeCategoryCount> papers;
    // The unit of drawings that name none for this run: "mm", "inch", or empty to let each
    // drawing decide; unset keeps the stored setting.
    std::optional<QString> units;
    // Whether this run's PDF sets replace files of their names; unset keeps the stored setting.
    std::optional<bool> replacePdfs;
    // How many copies of every page for this run; unset keeps the stored setting.
    std::optional<int> copies;
    // The plot stamp of this run's pages; unset keeps the stored one, empty has none.
    std::optional<QString> stamp;
    // How many drawings print at once; unset: as many as the processor has cores.
    std::optional<int> jobs;
};

// The most runs of the host one print may start at once.
inline constexpr int kMaxJobs = 32;

struct UsageError {
    QString message;
};

// Reads the arguments after the program name; --print itself may stand anywhere among them.
std::variant<HeadlessOptions, UsageError> parseHeadlessOptions(const QStringList& arguments);

// The usage text for the headless options, for --help.
QString headlessUsage();

}  // namespace quillset::headless
