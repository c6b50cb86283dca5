// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

// The texts the print run shows, exactly as the user sees them.

namespace quillset::texts {

// Shown when the list has no entries, the case RunEnd::EmptyList names; no other file in the list
// is reached.
inline constexpr std::string_view kListEmpty = "'Files to be Printed' list is empty";
// Reported when the host cannot be obtained or goes away, the case RunEnd::HostNotRunning names.
inline constexpr std::string_view kHostNotRunning = "Error! Orvanta not running!";
inline constexpr std::string_view kStarting = "Starting/Attaching To Orvanta....";
inline constexpr std::string_view kLoadingFile = "Loading File....";
inline constexpr std::string_view kErrorLoadingFile = "Error Loading File....";
inline constexpr std::string_view kFileLoaded = "File Loaded....";
inline constexpr std::string_view kErrorPrintingFile = "Error Printing File....";
// The prefix ends with its own space and the suffix has none, so whatever goes between them needs
// no padding.
inline constexpr std::string_view kPrintingPrefix = "Printing ";
inline constexpr std::string_view kPrintingSuffix = "....";
// The headings of the summary's two parts, which shows the failures before the warnings.
inline constexpr std::string_view kSummaryHeading = "These files were not printed:";
inline constexpr std::string_view kWarningsHeading = "These files printed with warnings:";

}  // namespace quillset::texts
