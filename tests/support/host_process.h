// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// Runs a real orvanta-host for a test and stops it afterwards.

namespace quillset::fakes {

class HostProcess {
public:
    HostProcess() = default;
    ~HostProcess();

    // Starts the host with these arguments and waits until it owns its bus name.
    bool start(const QStringList& arguments);
    // Set before start: the host's environment, and what the child does before it runs the host.
    void setEnvironment(const QProcessEnvironment& environment);
    void setChildSetup(const std::function<void()>& setup);
    // Waits until the host has exited by itself.
    bool waitForExit(int timeoutMs);
    void kill();
    QString standardError();
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    qint64 processId() const { return process_.processId(); }

private:
    QProcess process_;
    QString standardError_;
};

// Ends whichever host owns the name on the session bus, and waits until the name is free.
void stopAnyHostOnTheBus();

}  // namespace quillset::fakes
