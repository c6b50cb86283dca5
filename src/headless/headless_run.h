// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QStringList>

#include <functional>
#include <optional>

#include "engine/host.h"
#include "settings/settings_store.h"

namespace quillset::headless {

// Exit statuses of `quillset --print`.
enum ExitStatus : int {
    kAllPrinted = 0,
    kSomeFailed = 1,
    kUsageError = 2,
    kHostNotRunning = 3,
    kInterrupted = 130,
};

// Prints the drawings the arguments name without a window, with the stored size settings (read,
// never written) and the overrides of the arguments; returns the exit status. A printer the
// settings name that installedPrinters does not list ends the run before the first file; when
// it lists nothing (the print system did not answer in time) the names are not checked.
// joinHost gives each further run of --jobs a caller of its own of the host obtainHost reached;
// without it the drawings print one at a time.
int runHeadless(const QStringList& arguments, SettingsStore& store, const HostObtainer& obtainHost,
                const std::function<std::optional<QStringList>()>& installedPrinters,
                const HostObtainer& joinHost = {});

}  // namespace quillset::headless
