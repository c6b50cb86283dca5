// SPDX-License-Identifier: Apache-2.0
#include "host_process.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>

#include <csignal>

namespace quillset::fakes {
namespace {

// start and kill both wait on this one name, and stopAnyHostOnTheBus ends whichever process owns
// it.
const QString kName = QStringLiteral("Orvanta.Application");

bool nameIsOwned()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kName);
}

// The tests wait with QTest::qWaitFor; this helper serves the benchmarks too, which have no Qt
// Test.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    // Polls the condition and runs the event loop for up to 20 ms between tries, so QProcess state
    // changes and bus traffic are delivered meanwhile. It gives false once more than timeoutMs
    // have passed.
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace

HostProcess::~HostProcess()
{
    kill();
}

bool HostProcess::start(const QStringList& arguments)
{
    process_.start(QStringLiteral(ORVANTA_HOST_PATH), arguments);
    if (!process_.waitForStarted()) {
        return false;
    }
    // The wait ends when the host owns its name or when it has already exited. The state check
    // afterwards tells the two apart, so a host that dies at once gives false without waiting out
    // the 10 s.
    return waitUntil(
               [this] { return nameIsOwned() || process_.state() == QProcess::NotRunning; }) &&
           process_.state() == QProcess::Running;
}

void HostProcess::setEnvironment(const QProcessEnvironment& environment)
{
    process_.setProcessEnvironment(environment);
}

void HostProcess::setChildSetup(const std::function<void()>& setup)
{
    process_.setChildProcessModifier(setup);
}

bool HostProcess::waitForExit(int timeoutMs)
{
    return waitUntil([this] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
}

void HostProcess::kill()
{
    // Only a running host is killed. This waits for it to exit and then for the bus to drop the
    // name, so the next host can claim it.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
        waitUntil([] { return !nameIsOwned(); });
    }
}

QString HostProcess::standardError()
{
    // Standard error accumulates: each call appends what arrived since the last one and returns
    // the whole text so far.
    standardError_ += QString::fromUtf8(process_.readAllStandardError());
    return standardError_;
}

void stopAnyHostOnTheBus()
{
    const auto pid = QDBusConnection::sessionBus().interface()->servicePid(kName);
    // The bus daemon reports the name owner's process id. An invalid reply or 0 means there is
    // nothing to kill, but the wait for a free name still runs.
    if (pid.isValid() && pid.value() > 0) {
        ::kill(static_cast<pid_t>(pid.value()), SIGKILL);
    }
    waitUntil([] { return !nameIsOwned(); });
}

}  // namespace quillset::fakes
