// SPDX-License-Identifier: Apache-2.0
#include "entry_claims.h"

#include <unordered_map>

namespace quillset {

std::string drawingNameKey(const std::string& path)
{
    // Example: "/x/B.Part.DWG" becomes "B.Part.DWG", then "B.Part" once the last dot is cut, then
    // "b.part". A leading dot, as in ".cfg", is kept.
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name;
}

EntryClaims::EntryClaims(const std::vector<std::string>& paths)
    : owners_(paths.size(), -1), nameOf_(paths.size())
{
    std::unordered_map<std::string, std::size_t> names;
    // Names are numbered in order of first appearance, and each name's entries are listed in list
    // order.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto [at, added] = names.try_emplace(drawingNameKey(paths[i]), names_.size());
        if (added) {
            names_.emplace_back();
        }
        nameOf_[i] = at->second;
        names_[at->second].push_back(static_cast<std::int16_t>(i));
    }
}

// Under the lock, the first run to ask about any entry takes every entry sharing its name. With
// a.dwg, b.dwg, A.pdf, run 1 claiming 2 sets owners 0 and 2 to 1, so run 2 claiming 0 returns
// false.
bool EntryClaims::claim(int run, std::int16_t index)
{
    const auto entry = static_cast<std::size_t>(index);
    const std::lock_guard lock(mutex_);
    if (owners_.at(entry) < 0) {
        for (const std::int16_t same : names_[nameOf_[entry]]) {
            owners_[static_cast<std::size_t>(same)] = run;
        }
    }
    return owners_[entry] == run;
}

}  // namespace quillset
