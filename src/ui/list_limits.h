// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <limits>

namespace quillset::ui {

// Counts and positions of the file list and the print list are 16-bit.
inline constexpr int kMaxListEntries = std::numeric_limits<std::int16_t>::max();

}  // namespace quillset::ui
