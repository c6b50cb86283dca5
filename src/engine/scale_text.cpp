// SPDX-License-Identifier: Apache-2.0
#include "scale_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace quillset {
namespace {

// Counts '\r' as blank, which leadingNumber does not strip.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The whole text must be one number: "+1.5" gives 1.5, "1.5x" and "1e999" (out of range for
// from_chars) give nothing.
std::optional<double> parseExactly(std::string_view text)
{
    // from_chars takes no '+', so it is dropped first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    // from_chars would also take "inf", "nan" and the like; a scale is digits only.
    const std::string_view unsignedPart = text.substr(!text.empty() && text.front() == '-');
    // After an optional '-' the first character must be a digit or a point, so "inf", "-nan" and
    // "e5" are refused.
    if (unsignedPart.empty() || !(isDigit(unsignedPart.front()) || unsignedPart.front() == '.')) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Whether a decimal number (sign, digits, point, exponent) is smaller than 1 in magnitude,
// told by where its first significant digit stands, whatever its size.
bool isBelowOne(std::string_view number)
{
    // Example: "0.005e2" has its point at 1 and first significant digit at 4, order -3, plus the
    // exponent 2 gives -1: below one. "12e-1" gives order 1 minus 1, 0: not below one.
    if (!number.empty() && (number.front() == '-' || number.front() == '+')) {
        number.remove_prefix(1);
    }
    const std::size_t exponentAt = number.find_first_of("eE");
    const std::string_view digits = number.substr(0, exponentAt);
    const std::size_t point = std::min(digits.find('.'), digits.size());
    const std::size_t firstSignificant = digits.find_first_of("123456789");
    if (firstSignificant == std::string_view::npos) {
        return true;  // zero
    }
    // The power of ten of the first significant digit.
    long long order = firstSignificant < point
                          ? static_cast<long long>(point - firstSignificant) - 1
                          : -static_cast<long long>(firstSignificant - point);
    if (exponentAt != std::string_view::npos) {
        std::string_view exponent = number.substr(exponentAt + 1);
        const bool negative = !exponent.empty() && exponent.front() == '-';
        if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) {
            exponent.remove_prefix(1);
        }
        long long value = 0;
        for (const char c : exponent) {
            // The exponent is capped at 1e9 so a long run of digits cannot overflow; any cap far
            // past a double's range gives the same answer.
            value = std::min(value * 10 + (c - '0'), 1'000'000'000LL);
        }
        order += negative ? -value : value;
    }
    return order < 0;
}

}  // namespace

// Only blanks at the ends are trimmed: " 2 " gives 2, "2 5" gives nothing.
std::optional<double> parseScaleText(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return parseExactly(text);
}

// Spaces, tabs and newlines are dropped anywhere before reading, so "1 2.5x" reads 12.5; the
// longest leading sign, digits, point and exponent are read and the rest ignored; no digit at all
// gives 0.
double leadingNumber(std::string_view text)
{
    std::string compact;
    compact.reserve(text.size());
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\n') {
            compact.push_back(c);
        }
    }

    std::size_t pos = 0;
    const auto at = [&](std::size_t i) { return i < compact.size() ? compact[i] : '\0'; };
    std::string number;
    if (at(pos) == '+' || at(pos) == '-') {
        number.push_back(at(pos++));
    }
    bool hasDigits = false;
    while (isDigit(at(pos))) {
        number.push_back(at(pos++));
        hasDigits = true;
    }
    if (at(pos) == '.') {
        number.push_back(at(pos++));
        while (isDigit(at(pos))) {
            number.push_back(at(pos++));
            hasDigits = true;
        }
    }
    if (!hasDigits) {
        return 0.0;
    }
    // An exponent is taken only with at least one digit, so "3e" and "3e+" read as 3.
    if (at(pos) == 'e' || at(pos) == 'E') {
        std::size_t exponentEnd = pos + 1;
        if (at(exponentEnd) == '+' || at(exponentEnd) == '-') {
            ++exponentEnd;
        }
        if (isDigit(at(exponentEnd))) {
            while (isDigit(at(exponentEnd))) {
                ++exponentEnd;
            }
            number.append(compact, pos, exponentEnd - pos);
        }
    }
    if (number.front() == '+') {
        number.erase(0, 1);
    }

    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Example: "1e400" gives +infinity and "-1e-400" gives -0.0, told apart by isBelowOne rather
    // than by the double.
    if (error == std::errc::result_out_of_range) {
        // Too small for a double reads as zero, too large as infinity, each with its sign.
        const double sign = number.front() == '-' ? -1.0 : 1.0;
        return isBelowOne(number) ? sign * 0.0 : sign * HUGE_VAL;
    }
    if (error != std::errc{}) {
        return 0.0;
    }
    (void)end;
    return value;
}

std::string formatScale(double value)
{
    // -0.0 compares equal to 0.0, so it takes this branch too.
    if (value == 0.0) {
        return "0";  // also for -0, which would otherwise print a sign
    }
    std::array<char, 64> buffer{};
    // Fifteen significant digits, fixed or scientific as is shorter: 0.1 gives "0.1", 1.0/3 gives
    // "0.333333333333333", 1e20 gives "1e+20".
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::general, 15);
    if (error != std::errc{}) {
        return "0";
    }
    return std::string(buffer.data(), end);
}

}  // namespace quillset
