// SPDX-License-Identifier: Apache-2.0
#include "print_list_file.h"

namespace quillset {
namespace {

// Whether text is well-formed UTF-8: every sequence complete, shortest and no surrogate.
bool isUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a
        // continuation byte, or 0xF8 and above, in lead place gives 0.
        const int length = byte < 0x80           ? 1
                           : (byte >> 5) == 0x6  ? 2
                           : (byte >> 4) == 0xE  ? 3
                           : (byte >> 3) == 0x1E ? 4
                                                 : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        // The mask keeps the lead byte's payload bits: for length 2, 0x7F>>2 is 0x1F, so C3 A9
        // gives (0x03<<6)|0x29 = 0xE9.
        unsigned int code = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        const unsigned int smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Overlong forms fall below the smallest code for their length: C0 80 decodes to 0, which
        // is under 0x80, so it is refused.
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

std::string_view trimmed(std::string_view line)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && blank(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace

std::optional<std::vector<std::string>> readPrintList(std::string_view text,
                                                      const std::string& folder)
{
    // A leading UTF-8 byte order mark is dropped before the check and the line split.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    if (!isUtf8(text)) {
        return std::nullopt;
    }
    std::vector<std::string> paths;
    while (!text.empty()) {
        // Lines split on '\n' only; trimming removes a trailing '\r', so CRLF files read the same.
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // A path that starts with '/' is kept as it is; any other is joined to folder, so
        // "sub/one" read with folder "/x" becomes "/x/sub/one".
        paths.push_back(line.front() == '/' ? std::string(line) : folder + '/' + std::string(line));
    }
    return paths;
}

std::optional<std::string> writePrintList(const std::vector<std::string>& paths)
{
    std::string text = "# Quillset print list: one drawing a line\n";
    for (const std::string& path : paths) {
        // Each path must read back unchanged: no line break, valid UTF-8, no blanks at either end,
        // not empty and not starting with '#'. A single failing path refuses the whole list.
        if (path.find_first_of("\n\r") != std::string::npos || !isUtf8(path) ||
            trimmed(path) != path || path.empty() || path.front() == '#') {
            return std::nullopt;
        }
        text += path;
        text += '\n';
    }
    return text;
}

}  // namespace quillset
