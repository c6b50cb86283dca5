// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillset {

// A print list kept as a file (".qslist"): UTF-8 text, one path a line; blank lines and lines
// that start with '#' say nothing; a path that is not absolute is one beside the list file.

// The paths the text lists, in order, each made absolute against folder (the list file's, with
// no trailing '/'). Nothing when the text is not UTF-8.
std::optional<std::vector<std::string>> readPrintList(std::string_view text,
                                                      const std::string& folder);

// The text of a list of these paths, with a heading comment. Nothing when a path cannot stand
// on a line of its own (it holds a line break), or is not UTF-8.
std::optional<std::string> writePrintList(const std::vector<std::string>& paths);

}  // namespace quillset
