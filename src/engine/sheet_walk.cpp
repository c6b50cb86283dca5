// SPDX-License-Identifier: Apache-2.0
#include "sheet_walk.h"

namespace quillset {
namespace {

// Build date code from which on the host offers the silent open.
constexpr std::int32_t kSilentOpenAfterDateCode = 1998165;
constexpr std::int32_t kOpenMode = 3;

}  // namespace

std::shared_ptr<HostDocument> openDrawing(HostApplication& host, const std::string& path,
                                          std::int32_t& loadErrors)
{
    // Hosts whose date code is above the constant get the silent open, which also takes
    // loadErrors. Older hosts get the plain open, and loadErrors is left as the caller set it.
    if (host.DateCode() > kSilentOpenAfterDateCode) {
        return host.OpenDocSilent(path, kOpenMode, loadErrors);
    }
    return host.OpenDoc(path, kOpenMode);
}

std::shared_ptr<HostSheet> rewindToFirstSheet(HostDocument& doc)
{
    std::shared_ptr<HostSheet> sheet = doc.GetCurrentSheet();
    if (!sheet) {
        throw HostRefused("the drawing has no current sheet");
    }
    std::string currentName = sheet->GetName();
    // Each step back compares the new current name with the one before it. Equal names mean the
    // step had no effect, so that sheet is the first. The step limit stops a host whose names
    // never repeat.
    for (int steps = 0;; ++steps) {
        if (steps > kMaxSheets) {
            throw HostRefused("the drawing has more sheets than can be printed");
        }
        doc.SheetPrevious();
        sheet.reset();
        sheet = doc.GetCurrentSheet();
        // A missing current sheet reads as an empty name. Two empty names in a row end the rewind
        // and return a null sheet.
        std::string previousName = sheet ? sheet->GetName() : std::string();
        if (previousName == currentName) {
            return sheet;
        }
        currentName = std::move(previousName);
    }
}

std::string stepToNextSheet(HostDocument& doc, std::shared_ptr<HostSheet>& sheet)
{
    doc.SheetNext();
    sheet.reset();
    sheet = doc.GetCurrentSheet();
    return sheet ? sheet->GetName() : std::string();
}

std::vector<std::string> listDrawingSheets(HostApplication& host, const std::string& path)
{
    std::int32_t loadErrors = 0;
    // loadErrors is not looked at here, because listing needs only the names.
    const std::shared_ptr<HostDocument> doc = openDrawing(host, path, loadErrors);
    if (!doc) {
        const std::string why = host.loadFailureReason(path);
        throw HostRefused(why.empty() ? "the drawing could not be opened" : why);
    }
    // Closed again whatever the walk finds.
    struct Close {
        HostApplication& host;
        std::string title;
        ~Close()
        {
            try {
                host.QuitDoc(title);
            } catch (const HostFailure&) {
                // Nothing more to do: the host keeps or drops it as it can.
            }
        }
    } close{host, doc->GetTitle()};
    std::vector<std::string> names;
    std::shared_ptr<HostSheet> sheet = rewindToFirstSheet(*doc);
    std::string current = sheet ? sheet->GetName() : std::string();
    // The walk ends on an empty name (no current sheet) or when stepping on repeats the last name,
    // which is how the last sheet shows itself. For example, A, B, C and then C again stops with
    // three names.
    while (!current.empty() && (names.empty() || current != names.back())) {
        // The check comes before the push, so at most kMaxSheets names are returned.
        if (static_cast<int>(names.size()) == kMaxSheets) {
            throw HostRefused("the drawing has more sheets than can be printed");
        }
        names.push_back(current);
        current = stepToNextSheet(*doc, sheet);
    }
    return names;
}

}  // namespace quillset
