// SPDX-License-Identifier: Apache-2.0
#include "private_bus.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include "platform/system_error.h"

namespace quillset::headless {
namespace {

constexpr int kStartTimeoutMs = 10 * 1000;

bool isSocket(const QByteArray& path)
{
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// Reads the first line the daemon prints, its address, within the time limit.
QByteArray readAddress(int fd)
{
    QByteArray line;
    char c = 0;
    pollfd readable{fd, POLLIN, 0};
    while (!line.endsWith('\n') && ::poll(&readable, 1, kStartTimeoutMs) == 1) {
        const ssize_t got = ::read(fd, &c, 1);
        if (got != 1) {
            break;
        }
        line += c;
    }
    return line.endsWith('\n') ? line.trimmed() : QByteArray();
}

}  // namespace

bool PrivateSessionBus::sessionBusAvailable()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && isSocket(runtime + "/bus");
}

bool PrivateSessionBus::start(QString* why)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        *why = QStringLiteral(
            "there is no session bus, and dbus-daemon, which would start one, "
            "is not installed");
        return false;
    }
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        *why =
            QStringLiteral("cannot start a session bus: %1").arg(platform::systemErrorText(errno));
        return false;
    }
    // The daemon prints its address on the pipe and keeps nothing else of ours open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // What it says of itself (limits it may not raise here) is no news to a scheduled job.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray program = QFile::encodeName(daemon);
    char session[] = "--session";
    char nofork[] = "--nofork";
    char printAddress[] = "--print-address=1";
    char* argv[] = {const_cast<char*>(program.constData()), session, nofork, printAddress, nullptr};
    // A process group of its own, so that Ctrl+C stops the run between files, as it should,
    // rather than the bus under it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned =
        ::posix_spawn(&pid_, program.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        pid_ = -1;
        *why = QStringLiteral("cannot start a session bus: %1")
                   .arg(platform::systemErrorText(spawned));
        return false;
    }
    const QByteArray address = readAddress(out[0]);
    ::close(out[0]);
    if (address.isEmpty()) {
        *why = QStringLiteral("the session bus started for this run did not come up");
        return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    return true;
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace quillset::headless
