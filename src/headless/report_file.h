// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace quillset::headless {

// Opens the file a run's report goes to, for writing, and returns its descriptor, or -1 with the
// reason. A new file is created. An existing regular file is replaced only when it is a report
// Quillset wrote, so that a file named like an option by a glob (--report=plan.orvdrw) can never
// overwrite a drawing. A FIFO is opened without waiting, and refused when nobody reads it.
int openReportFile(const QString& path, QString* why);

}  // namespace quillset::headless
