// SPDX-License-Identifier: Apache-2.0
#include "printers.h"

#include <QPageSize>
#include <QPrinterInfo>

#include <algorithm>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "interface/host_printers.h"

namespace quillset::platform {

QStringList hostBuiltInPrinters()
{
    QStringList names;
    // The names come from the host interface's kBuiltIn list, read as Latin-1.
    for (const char* name : orvanta::printers::kBuiltIn) {
        names << QString::fromLatin1(name);
    }
    return names;
}

std::vector<std::string> asStdStrings(const QStringList& names)
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) {
        out.push_back(name.toStdString());
    }
    return out;
}

std::optional<std::vector<std::string>> asStdStrings(const std::optional<QStringList>& names)
{
    // An absent list stays absent rather than becoming an empty one.
    return names ? std::optional(asStdStrings(*names)) : std::nullopt;
}

std::optional<std::vector<PrinterPaper>> systemPrinterPapers(const QString& printer)
{
    // A printer/instance lists the papers of its printer.
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer.section(u'/', 0, 0));
    if (printer.isEmpty() || info.isNull()) {
        return std::nullopt;
    }
    std::vector<PrinterPaper> papers;
    for (const QPageSize& size : info.supportedPageSizes()) {
        const QSizeF mm = size.size(QPageSize::Millimeter);
        // Sizes that cannot be measured in millimetres are skipped.
        if (size.isValid() && !mm.isEmpty()) {
            // The shorter side becomes the width and the longer the length, so a landscape 297 ×
            // 210 mm size is stored as 210 × 297.
            papers.push_back({size.name(), size.key(), std::min(mm.width(), mm.height()),
                              std::max(mm.width(), mm.height())});
        }
    }
    return papers;
}

QStringList installedPrinters()
{
    return hostBuiltInPrinters() + QPrinterInfo::availablePrinterNames();
}

namespace {

// Listings the print system has not answered yet.
std::atomic<int> listingsWaiting{0};

}  // namespace

bool printSystemStillAsked()
{
    return listingsWaiting.load() > 0;
}

std::optional<QStringList> installedPrintersWithin(std::chrono::milliseconds limit)
{
    // The promise is shared with the thread, so it outlives this call when the wait times out and
    // the thread fills it later.
    auto listing = std::make_shared<std::promise<QStringList>>();
    std::future<QStringList> listed = listing->get_future();
    // Counted before the thread starts and uncounted only after set_value, so
    // printSystemStillAsked is true for as long as the thread may still be inside the print
    // system.
    ++listingsWaiting;
    std::thread([listing] {
        listing->set_value(QPrinterInfo::availablePrinterNames());
        --listingsWaiting;
    }).detach();
    // On timeout the future is dropped; the thread's late answer lands in a shared state nobody
    // reads.
    if (listed.wait_for(limit) != std::future_status::ready) {
        return std::nullopt;
    }
    // The built-in printers are added only once the system has answered.
    return hostBuiltInPrinters() + listed.get();
}

}  // namespace quillset::platform
