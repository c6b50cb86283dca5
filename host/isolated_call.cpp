// SPDX-License-Identifier: Apache-2.0
#include "isolated_call.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanta {
namespace {

// Far more than any page's drawing; a result past it is refused rather than held.
constexpr qsizetype kMaxResultBytes = qsizetype(1) << 30;

// Runs in the forked copy only. It writes the work's whole result to the pipe, exits with 0 once
// every byte is written, and exits with 2 if a write fails, which the parent reports as a failure.
[[noreturn]] void runChild(const std::function<QByteArray()>& work, int output)
{
    // A fault in the copy ends the copy, plainly: no handler inherited from the host (or from a
    // sanitiser watching it) treats it as the host's own.
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        ::sigaction(fault, &plain, nullptr);
    }
    const QByteArray result = work();
    const char* data = result.constData();
    qsizetype left = result.size();
    // write may take only part of what is left, so the pointer and count move on by what it took
    // until nothing remains.
    while (left > 0) {
        const ssize_t written = ::write(output, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            ::_exit(2);
        }
        data += written;
        left -= written;
    }
    // No destructor or exit handler of the host's runs in the copy.
    ::_exit(0);
}

}  // namespace

std::optional<QByteArray> runIsolated(const std::function<QByteArray()>& work,
                                      std::chrono::milliseconds limit, QString* why)
{
    int pipeEnds[2];
    // O_CLOEXEC keeps both ends out of any program the process later executes.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        *why = QStringLiteral("cannot start drawing: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        *why = QStringLiteral("cannot start drawing: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        // Does not return: the child ends inside runChild.
        runChild(work, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);

    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, and each poll waits only for what is left, so retries after
    // EINTR do not stretch the limit.
    const Clock::time_point deadline = Clock::now() + limit;
    QByteArray result;
    bool timedOut = false;
    bool tooLarge = false;
    char chunk[64 * 1024];
    // read returns 0 only once every write end is closed, which is why the parent closes its own
    // copy before reading.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd readable{pipeEnds[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            // Only a poll that returns 0 counts as a timeout; another poll error ends the read
            // without one.
            timedOut = ready == 0;
            break;
        }
        const ssize_t got = ::read(pipeEnds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;  // the end of the result, or of the copy
        }
        result.append(chunk, got);
        // Checked after appending, so the buffer may pass 1 GiB by up to one 64 KiB chunk before
        // the read stops.
        if (result.size() > kMaxResultBytes) {
            tooLarge = true;
            break;
        }
    }
    ::close(pipeEnds[0]);
    // In other cases the child is not killed: it ends by itself once its writing is done.
    if (timedOut || tooLarge) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    // The child is always waited for, so it never lingers as a zombie, and EINTR only repeats the
    // wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        *why = QStringLiteral("drawing took longer than %1 s").arg(limit.count() / 1000);
        return std::nullopt;
    }
    if (tooLarge) {
        *why = QStringLiteral("the drawing is larger than %1 MiB").arg(kMaxResultBytes >> 20);
        return std::nullopt;
    }
    // A nonzero exit, such as the 2 from a failed write, or death by a signal such as SIGSEGV (its
    // default action restored in the child) refuses the result, and a signal's name is added to
    // the reason.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = WIFSIGNALED(status) ? QStringLiteral("drawing failed (%1)")
                                         .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))))
                                   : QStringLiteral("drawing failed");
        return std::nullopt;
    }
    return result;
}

}  // namespace orvanta
