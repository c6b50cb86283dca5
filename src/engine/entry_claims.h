// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace quillset {

// Which of several runs going through one list handles each entry: the first to ask, together
// with every other entry of the same drawing name (file name without folder or extension, ASCII
// letters folded), so that those are handled by one run in list order.
class EntryClaims {
public:
    explicit EntryClaims(const std::vector<std::string>& paths);

    // Whether the entry is the run's: claimed now, or before by that run.
    bool claim(int run, std::int16_t index);

private:
    std::mutex mutex_;
    std::vector<int> owners_;                       // the run of each entry; -1 for none yet
    std::vector<std::vector<std::int16_t>> names_;  // the entries of each drawing name
    std::vector<std::size_t> nameOf_;               // each entry's drawing name
};

// The name a drawing's files are named after, as EntryClaims compares it.
std::string drawingNameKey(const std::string& path);

}  // namespace quillset
