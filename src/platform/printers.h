// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QStringList>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quillset::platform {

// The printers a user can choose for a size: the host's own built-in printers first, which every
// machine has, print scheduler or not, then the printers installed for the user, in the order
// the system lists them.
QStringList installedPrinters();

// The printers built into the host: PDF writes one file a page, PDF Set one file a drawing.
QStringList hostBuiltInPrinters();

// A paper a printer lists: what a person reads, the print system's key, and its size upright.
struct PrinterPaper {
    QString caption;
    QString key;
    double widthMm = 0.0;
    double lengthMm = 0.0;
};
// The papers the print system lists for a printer (or printer/instance); nothing for a printer
// it does not know.
std::optional<std::vector<PrinterPaper>> systemPrinterPapers(const QString& printer);

// Names as the engine takes them; nothing stays nothing.
std::vector<std::string> asStdStrings(const QStringList& names);
std::optional<std::vector<std::string>> asStdStrings(const std::optional<QStringList>& names);

// installedPrinters(), or nothing when the print system does not answer within the limit: a
// scheduler that accepts and never answers holds a caller for good otherwise. Past the limit,
// the system is left to answer a thread of its own.
std::optional<QStringList> installedPrintersWithin(std::chrono::milliseconds limit);
// Whether a thread of installedPrintersWithin still waits for the print system: a program that
// ends then must end without running the libraries' exit handlers under that thread's feet.
bool printSystemStillAsked();

}  // namespace quillset::platform
