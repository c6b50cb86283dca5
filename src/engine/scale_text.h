// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The three ways a scale text becomes a number and back. "." is the only decimal point
// everywhere, so a stored scale means the same in every locale.

namespace quillset {

// The whole text must be a decimal number (blanks around it allowed); anything else fails.
std::optional<double> parseScaleText(std::string_view text);

// Reads the leading number of the text and never fails: blanks, tabs and line feeds are
// skipped wherever they stand, reading stops at the first character that does not fit, and a
// text without a leading number reads as 0.
double leadingNumber(std::string_view text);

// General form: at most 15 significant digits, no trailing zeros, no point for a whole number.
std::string formatScale(double value);

}  // namespace quillset
