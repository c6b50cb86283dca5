// SPDX-License-Identifier: Apache-2.0
#pragma once

// The printers built into orvanta-host, by the names its ActivePrinter takes: Quillset lists them
// ahead of the system's printers, and the host routes pages by them. PDF writes one file a page,
// PDF Set one file a drawing.

namespace orvanta::printers {

inline constexpr char kPdf[] = "PDF";
inline constexpr char kPdfSet[] = "PDF Set";
inline constexpr const char* kBuiltIn[] = {kPdf, kPdfSet};

}  // namespace orvanta::printers
