// SPDX-License-Identifier: Apache-2.0
#include "host_launcher.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <csignal>

#include "automation/dbus_host.h"

namespace quillset::automation {
namespace {

constexpr int kStartPollMs = 20;

bool isExecutable(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

bool hasExited(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Starts the program and waits for it to take the name, letting only non-input events through
// so that nothing the user does meanwhile reaches the windows. A program that exits first is
// noticed at once; one that has not taken the name in time is ended, so none is left behind.
bool startAndWait(QDBusConnection& bus, const QString& program)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(program, {QStringLiteral("--exit-when-idle")}, QString(), &pid)) {
        return false;
    }
    const auto nameIsOwned = [&bus] {
        return bus.interface()->isServiceRegistered(kHostServiceName).value();
    };
    QDBusServiceWatcher watcher(kHostServiceName, bus, QDBusServiceWatcher::WatchForRegistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
    QTimer::singleShot(kHostStartTimeoutMs, &loop, &QEventLoop::quit);
    // The watcher's signal can come before its match rule is in place, and a program that exits
    // sends no signal at all: a cheap poll covers both.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (nameIsOwned() || hasExited(pid)) {
            loop.quit();
        }
    });
    poll.start(kStartPollMs);
    if (!nameIsOwned() && !hasExited(pid)) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (nameIsOwned()) {
        return true;
    }
    if (!hasExited(pid)) {
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
    return false;
}

}  // namespace

QString hostProgram()
{
    const QString fromEnvironment = qEnvironmentVariable("ORVANTA_HOST");
    if (!fromEnvironment.isEmpty()) {
        return isExecutable(fromEnvironment) ? fromEnvironment : QString();
    }
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvanta-host"));
    if (isExecutable(beside)) {
        return beside;
    }
    return QStandardPaths::findExecutable(QStringLiteral("orvanta-host"));
}

namespace {

std::shared_ptr<HostApplication> attach(HostWaits waits)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return nullptr;
    }
    if (!bus.interface()->isServiceRegistered(kHostServiceName)) {
        const QString program = hostProgram();
        if (program.isEmpty() || !startAndWait(bus, program)) {
            return nullptr;
        }
    }
    const QString owner = bus.interface()->serviceOwner(kHostServiceName);
    if (owner.isEmpty()) {
        return nullptr;
    }
    return std::make_shared<DbusHostApplication>(std::make_shared<HostLink>(bus, owner, waits));
}

}  // namespace

std::shared_ptr<HostApplication> obtainHost()
{
    return attach(HostWaits::KeepingEventsFlowing);
}

std::shared_ptr<HostApplication> obtainHostForConsole()
{
    return attach(HostWaits::Blocked);
}

std::shared_ptr<HostApplication> joinHostForConsole()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return nullptr;
    }
    // Asked with a message of its own: the bus's interface object belongs to the main thread.
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"))
        << QString(kHostServiceName));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return nullptr;
    }
    const QString owner = reply.arguments().constFirst().toString();
    if (owner.isEmpty()) {
        return nullptr;
    }
    return std::make_shared<DbusHostApplication>(
        std::make_shared<HostLink>(bus, owner, HostWaits::Blocked));
}

}  // namespace quillset::automation
