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

#include "dbus_host.h"

namespace quillset::automation {
namespace {

bool isExecutable(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Waits for the name to get an owner, letting only non-input events through, so that nothing
// the user does meanwhile reaches the windows.
bool startAndWait(QDBusConnection& bus, const QString& program)
{
    QDBusServiceWatcher watcher(kHostServiceName, bus, QDBusServiceWatcher::WatchForRegistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
    QTimer::singleShot(kHostStartTimeoutMs, &loop, &QEventLoop::quit);
    // The watcher's signal can come before its match rule is in place; a cheap poll covers that.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (bus.interface()->isServiceRegistered(kHostServiceName)) {
            loop.quit();
        }
    });
    poll.start(50);

    if (!QProcess::startDetached(program, {QStringLiteral("--exit-when-idle")})) {
        return false;
    }
    if (!bus.interface()->isServiceRegistered(kHostServiceName)) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return bus.interface()->isServiceRegistered(kHostServiceName);
}

}  // namespace

QString hostProgram()
{
    const QString fromEnvironment = qEnvironmentVariable("ORVANTA_HOST");
    if (!fromEnvironment.isEmpty()) {
        return isExecutable(fromEnvironment) ? fromEnvironment : QString();
    }
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath("orvanta-host");
    if (isExecutable(beside)) {
        return beside;
    }
    return QStandardPaths::findExecutable(QStringLiteral("orvanta-host"));
}

std::shared_ptr<HostApplication> obtainHost()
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
    return std::make_shared<DbusHostApplication>(std::make_shared<HostLink>(bus, owner));
}

}  // namespace quillset::automation
