// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <memory>

#include "engine/host.h"

namespace quillset::automation {

inline constexpr int kHostStartTimeoutMs = 10 * 1000;

// The host program to start: $ORVANTA_HOST, else orvanta-host beside this executable, else
// orvanta-host on PATH. Empty when none is found.
QString hostProgram();

// Attaches to the host that owns Orvanta.Application on the session bus, or starts one in the
// background and waits for it. Null when there is no session bus, no program, or no host in time.
// While its calls wait, events keep flowing, so that windows keep painting.
std::shared_ptr<HostApplication> obtainHost();
// The same for a console run, whose calls wait blocked.
std::shared_ptr<HostApplication> obtainHostForConsole();
// A further caller of the host a console run reached, from any thread: attaches to the host that
// owns the name now and never starts one. Null when there is none.
std::shared_ptr<HostApplication> joinHostForConsole();

}  // namespace quillset::automation
