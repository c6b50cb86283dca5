// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/host.h"

namespace quillset {

// Sheet positions are 16-bit; a host that claims more sheets than that is misbehaving.
inline constexpr int kMaxSheets = std::numeric_limits<std::int16_t>::max();

// Opens a drawing as a print run does: silently where the host's build offers it, reporting
// its load errors in loadErrors.
std::shared_ptr<HostDocument> openDrawing(HostApplication& host, const std::string& path,
                                          std::int32_t& loadErrors);

// Steps the document back until its current sheet stays the same (stepping back from the first
// sheet leaves it current): the first sheet. Throws HostRefused when there is none, or no end.
std::shared_ptr<HostSheet> rewindToFirstSheet(HostDocument& doc);

// Makes the document's next sheet current and returns its name: the same name again past the
// last sheet (stepping on from the last sheet leaves it current), empty where none is current.
std::string stepToNextSheet(HostDocument& doc, std::shared_ptr<HostSheet>& sheet);

// The names of a drawing's sheets, first to last: it is opened, walked and closed again.
// Throws HostRefused (with the reason) when it cannot be opened or walked, or has more sheets
// than a run can print.
std::vector<std::string> listDrawingSheets(HostApplication& host, const std::string& path);

}  // namespace quillset
