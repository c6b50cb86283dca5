// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <sys/types.h>

namespace quillset::headless {

// A session bus of the run's own, for a run started where there is none (from cron, over SSH):
// a dbus-daemon started as dbus-run-session starts one, whose address the process and the host
// it starts then use. It is taken down when the run ends, and the host on it exits with it.
class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Whether this process can reach a session bus: one named by DBUS_SESSION_BUS_ADDRESS, or
    // the user's bus socket in XDG_RUNTIME_DIR, where libdbus looks without it.
    static bool sessionBusAvailable();

    // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it. False with the reason when
    // it cannot be started.
    bool start(QString* why);

private:
    pid_t pid_ = -1;
};

}  // namespace quillset::headless
