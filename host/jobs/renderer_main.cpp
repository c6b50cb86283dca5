// SPDX-License-Identifier: Apache-2.0
// orvanta-render: the process in which orvanta-host reads drawings and draws pages, under hard
// limits, so that no drawing can stop the host. The host starts it with a socket as descriptor 3
// and its limits as options; it serves jobs until the host closes the socket or goes away.
#include <glib.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <malloc.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "jobs/render_protocol.h"
#include "jobs/render_worker.h"
#include "jobs/renderer_sandbox.h"

using namespace orvanta::jobs;

namespace {

constexpr int kSocket = 3;

// Written when an allocation fails where no exception can be thrown (glib aborts instead, and
// an allocation may fail inside a C library): made before any job, so that sending it needs
// no memory. Only this process's failure handlers read it.
char outOfMemoryFrame[64];
std::size_t outOfMemoryFrameSize = 0;

[[noreturn]] void reportOutOfMemory()
{
    [[maybe_unused]] const ssize_t ignored =
        ::write(kSocket, outOfMemoryFrame, outOfMemoryFrameSize);
    ::_exit(3);
}

void logHandler(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data)
{
    // glib's allocator cannot fail politely: it logs this, then aborts.
    if (message != nullptr && std::strstr(message, "failed to allocate") != nullptr) {
        reportOutOfMemory();
    }
    g_log_default_handler(domain, level, message, data);
}

const char* textOption(int argc, char* argv[], const char* name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return argv[i + 1];
        }
    }
    return nullptr;
}

long option(int argc, char* argv[], const char* name, long fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            char* end = nullptr;
            errno = 0;
            const long value = std::strtol(argv[i + 1], &end, 10);
            if (errno == 0 && end != argv[i + 1] && *end == '\0' && value > 0) {
                return value;
            }
            std::fprintf(stderr, "orvanta-render: %s takes a positive whole number\n", name);
            std::exit(2);
        }
    }
    return fallback;
}

}  // namespace

int main(int argc, char* argv[])
{
    // A renderer outlives no host: it ends with the process that started it.
    const pid_t host = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != host) {
        return 0;
    }
    ::signal(SIGPIPE, SIG_IGN);
    // The user's locale, as the host has it: pango takes the language text is shaped for from it.
    std::setlocale(LC_ALL, "");

    const long memoryMiB = option(argc, argv, "--memory-mib", 2048);
    const long cpuSeconds = option(argc, argv, "--cpu-seconds", 120);
    const rlimit addressSpace{rlim_t(memoryMiB) << 20, rlim_t(memoryMiB) << 20};
    if (::setrlimit(RLIMIT_AS, &addressSpace) != 0) {
        // Said to the host, which stops starting renderers that cannot work and tells callers.
        const QByteArray why = QByteArray("the renderer cannot limit its memory to ") +
                               QByteArray::number(memoryMiB) + " MiB (" + std::strerror(errno) +
                               "): the host's own limit is lower";
        const QByteArray said =
            frame(Kind::Failed, kJobInProgress,
                  encode(FailedReply{FailureKind::CannotStart, QString::fromUtf8(why)}));
        [[maybe_unused]] const ssize_t ignored = ::write(kSocket, said.constData(), said.size());
        return 2;
    }

    // A page allocates and frees megabytes: the heap keeps them for the next page rather than
    // handing them back to the system and faulting them in again each time. Large blocks still
    // come and go as mappings, and a dropped drawing is given back by the cache's own trim.
    ::mallopt(M_MMAP_THRESHOLD, 16 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 128 << 20);
    // The libraries' own threads (fontconfig's) share the one heap and take small stacks, so
    // that the memory limit is spent on drawings, not on reserved arenas and stacks.
    ::mallopt(M_ARENA_MAX, 1);
    pthread_attr_t threads;
    if (::pthread_attr_init(&threads) == 0) {
        ::pthread_attr_setstacksize(&threads, 1 << 20);
        ::pthread_setattr_default_np(&threads);
        ::pthread_attr_destroy(&threads);
    }

    const QByteArray failure =
        frame(Kind::Failed, kJobInProgress, encode(FailedReply{FailureKind::OutOfMemory, {}}));
    outOfMemoryFrameSize = std::min(sizeof outOfMemoryFrame, std::size_t(failure.size()));
    std::memcpy(outOfMemoryFrame, failure.constData(), outOfMemoryFrameSize);
    std::set_new_handler(reportOutOfMemory);
    g_log_set_default_handler(logHandler, nullptr);
    g_log_set_handler("GLib", GLogLevelFlags(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL), logHandler,
                      nullptr);

    // The renderer's own files (an SVG's mirrored pictures) go into a folder the host made for it
    // and removes when it ends, however it ends; nowhere else may it write.
    const char* scratch = textOption(argc, argv, "--scratch");
    if (scratch != nullptr) {
        ::setenv("TMPDIR", scratch, 1);
    }
    // The folders of the drawings this renderer is started for: the one place it reads files.
    std::vector<std::string> drawingFolders;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--read-beneath") == 0) {
            drawingFolders.emplace_back(argv[i + 1]);
        }
    }
    const std::string problem =
        confineRenderer(scratch != nullptr ? scratch : "/nonexistent", drawingFolders);
    if (!problem.empty()) {
        std::fprintf(stderr, "orvanta-render: confined in part: %s\n", problem.c_str());
    }

    // Drawings kept between pages may take half of what the process may hold.
    RenderWorker worker(kSocket, (qint64(memoryMiB) << 20) / 2, static_cast<int>(cpuSeconds));
    if (drawingFolders.empty()) {
        // Started ahead of any drawing: its reading is confined to the first drawing's folder,
        // which the host gives it only jobs in from then on.
        const std::string scratchFolder = scratch != nullptr ? scratch : "/nonexistent";
        worker.setBeforeFirstDrawing([scratchFolder](const QStringList& folders) {
            std::vector<std::string> readable;
            for (const QString& folder : folders) {
                readable.push_back(QFile::encodeName(folder).toStdString());
            }
            std::string problem;
            if (!confineReads(scratchFolder, readable, &problem)) {
                std::fprintf(stderr, "orvanta-render: reading not confined: %s\n", problem.c_str());
            }
        });
    }
    return worker.run();
}
