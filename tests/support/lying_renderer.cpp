// SPDX-License-Identifier: Apache-2.0
// A renderer that lies, for the tests of the host's pool: it starts the real renderer behind it
// and passes every frame through, except a job for the drawing named liar.drw, which it answers
// with the lie that ORVANTA_TEST_LIE names (the real renderer is ORVANTA_TEST_REAL_RENDERER).
// It stands where the host expects its renderer: its socket is descriptor 3.
#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include "jobs/render_protocol.h"

// environ is handed to posix_spawn, so the real renderer inherits this process's whole
// environment, including the ORVANTA_TEST_ variables.
extern char** environ;

using namespace orvanta;
using namespace orvanta::jobs;

namespace {

constexpr int kHost = 3;
const QByteArray kLiar = "liar.drw";

// Loops until every byte is written. A write interrupted by a signal (EINTR) is retried and counts
// as 0 bytes. Any other error, or a write of 0 bytes, gives false.
bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t sent = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (sent <= 0 && errno != EINTR) {
            return false;
        }
        done += std::max<ssize_t>(sent, 0);
    }
    return true;
}

// Reads exactly size bytes, retrying on EINTR. End of stream (got == 0) before that gives false,
// which main treats as the host hanging up.
bool readAll(int fd, char* into, qsizetype size)
{
    for (qsizetype done = 0; done < size;) {
        const ssize_t got = ::read(fd, into + done, size_t(size - done));
        if (got == 0 || (got < 0 && errno != EINTR)) {
            return false;
        }
        done += std::max<ssize_t>(got, 0);
    }
    return true;
}

// A one-page PDF with a 612 by 792 media box, just enough for a Page reply to look real.
QByteArray minimalPdf()
{
    return QByteArrayLiteral(
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>endobj\n"
        "trailer<</Root 1 0 R>>\n%%EOF\n");
}

// Encodes an honest one-sheet Loaded reply, then, when asked, overwrites the count so the payload
// claims more sheets than it holds. For example, 1u << 31 claims 2147483648 sheets while one is
// encoded.
QByteArray sheetList(double width, double height, quint32 claimedSheets)
{
    LoadedReply reply;
    reply.drawing.type = 3;
    reply.drawing.sheets.append({QStringLiteral("Liar"), SheetSizeCode(1), QSizeF(width, height)});
    QByteArray payload = encode(reply);
    if (claimedSheets != 1) {
        // The sheet count stands after the stamp (32 bytes) and three numbers (12).
        const qsizetype at = 32 + 12;
        std::memcpy(payload.data() + at, &claimedSheets, sizeof claimedSheets);
    }
    return payload;
}

// Answers the liar's job as the lie says. False when this renderer is to stop answering at all.
bool lie(const QByteArray& how, Kind kind, quint32 job, int timeoutSeconds)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Load jobs are answered with a Loaded reply. Every other job that main passes here is a Draw
    // and gets one of the page lies below.
    if (kind == Kind::Load) {
        if (how == "huge-sheet-count") {
            return writeAll(kHost, frame(Kind::Loaded, job, sheetList(200, 100, 1u << 31)));
        }
        if (how == "nan-size") {
            return writeAll(kHost, frame(Kind::Loaded, job, sheetList(std::nan(""), 100, 1)));
        }
        if (how == "infinite-size") {
            return writeAll(kHost, frame(Kind::Loaded, job, sheetList(inf, 100, 1)));
        }
        if (how == "huge-size") {
            return writeAll(kHost, frame(Kind::Loaded, job, sheetList(1e308, 1e308, 1)));
        }
        if (how == "negative-size") {
            return writeAll(kHost, frame(Kind::Loaded, job, sheetList(-5, 100, 1)));
        }
        // Lies meant for drawing answer the load honestly with a 215.9 by 279.4 sheet, so the lie
        // lands at draw time.
        return writeAll(kHost, frame(Kind::Loaded, job, sheetList(215.9, 279.4, 1)));
    }
    if (how == "wrong-job") {
        // A valid page, but tagged with a job number seven above the one the host asked for.
        return writeAll(kHost, frame(Kind::Page, job + 7, encode(PageReply{minimalPdf(), {}})));
    }
    if (how == "malformed-failure") {
        // A Failed frame whose 9 payload bytes do not form a FailedReply.
        return writeAll(kHost, frame(Kind::Failed, job, QByteArray("\x63\x00garbage", 9)));
    }
    if (how == "out-of-memory-and-carry-on") {
        return writeAll(
            kHost, frame(Kind::Failed, job, encode(FailedReply{FailureKind::OutOfMemory, {}})));
    }
    if (how == "words-of-memory") {
        return writeAll(
            kHost,
            frame(Kind::Failed, job,
                  encode(FailedReply{FailureKind::Refused, QStringLiteral("out of memory")})));
    }
    if (how == "many-warnings") {
        // The count says a million; the frame holds the page alone.
        QByteArray payload = encode(PageReply{minimalPdf(), {}});
        const quint32 million = 1000000;
        std::memcpy(payload.data() + payload.size() - 4, &million, 4);
        return writeAll(kHost, frame(Kind::Page, job, payload));
    }
    if (how == "huge-length-then-silence") {
        // The header promises kMaxPayloadBytes, but no payload follows. Returning false also stops
        // main from forwarding the real renderer's output, so the host hears nothing more.
        writeAll(kHost, encodeHeader(Kind::Page, job, kMaxPayloadBytes));
        return false;
    }
    if (how == "truncated-frame") {
        // The header promises 4096 bytes, but only 100 arrive before the process exits. The host
        // sees end of stream in the middle of a frame.
        writeAll(kHost, encodeHeader(Kind::Page, job, 4096) + QByteArray(100, 'x'));
        std::exit(0);
    }
    if (how == "not-pdf") {
        return writeAll(
            kHost,
            frame(Kind::Page, job, encode(PageReply{QByteArray("%PDF- this is not a page"), {}})));
    }
    if (how == "answer-at-deadline") {
        ::usleep(useconds_t(timeoutSeconds) * 1000000);
        return writeAll(kHost, frame(Kind::Page, job, encode(PageReply{minimalPdf(), {}})));
    }
    // never-answers
    return false;
}

}  // namespace

int main(int, char* argv[])
{
    ::signal(SIGPIPE, SIG_IGN);
    const QByteArray how = qgetenv("ORVANTA_TEST_LIE");
    const QByteArray real = qgetenv("ORVANTA_TEST_REAL_RENDERER");
    const int timeoutSeconds = qEnvironmentVariableIntValue("ORVANTA_RENDER_TIMEOUT");
    int sockets[2];
    // sockets[1] becomes the real renderer's descriptor 3, and sockets[0] stays here as inner.
    // SOCK_CLOEXEC keeps both originals out of the child, while the dup2 copy on descriptor 3
    // stays open across exec.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], kHost);
    // Only argv[0] is changed, to the real renderer's path. Every other argument reaches it
    // unchanged.
    argv[0] = const_cast<char*>(real.constData());
    pid_t renderer = 0;
    if (::posix_spawn(&renderer, real.constData(), &actions, nullptr, argv, environ) != 0) {
        return 2;
    }
    ::close(sockets[1]);
    const int inner = sockets[0];
    bool answering = true;
    char header[kHeaderBytes];
    for (;;) {
        pollfd fds[2] = {{kHost, POLLIN, 0}, {inner, POLLIN, 0}};
        // A failed poll, such as one interrupted by a signal, is simply tried again.
        if (::poll(fds, 2, -1) < 0) {
            continue;
        }
        // Output from the real renderer goes to the host unchanged, in whatever chunks read
        // returns. Once answering is false, that output is read and dropped.
        if (fds[1].revents != 0) {
            char bytes[65536];
            const ssize_t got = ::read(inner, bytes, sizeof bytes);
            if (got <= 0 || (answering && !writeAll(kHost, QByteArray(bytes, got)))) {
                return 0;
            }
        }
        if (fds[0].revents == 0) {
            continue;
        }
        // Requests from the host are read as whole frames, a fixed header and then the payload
        // length it declares, so each one can be inspected before it is forwarded.
        if (!readAll(kHost, header, kHeaderBytes)) {
            return 0;
        }
        QString why;
        const std::optional<FrameHeader> decoded = decodeHeader(header, &why);
        if (!decoded) {
            return 2;
        }
        QByteArray payload(decoded->length, Qt::Uninitialized);
        if (!readAll(kHost, payload.data(), payload.size())) {
            return 0;
        }
        bool liar = false;
        if (how == "crash-binding-once") {
            // The first renderer asked to bind the liar's set dies; the flag tells the others.
            const QByteArray flag = qgetenv("ORVANTA_TEST_LIE_FLAG");
            // O_EXCL lets only one process create the flag file. So across every proxy given the
            // same path, only the first Bind for liar.drw dies; later ones are forwarded.
            // std::_Exit skips all cleanup.
            if (decoded->kind == Kind::Bind &&
                decodeBindRequest(payload)->title == QLatin1String(kLiar) &&
                ::open(flag.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600) >= 0) {
                std::_Exit(1);
            }
        } else if (decoded->kind == Kind::Load) {
            // Load requests match by a path ending in liar.drw, and Draw requests by a document
            // title equal to it.
            liar = decodeLoadRequest(payload)->path.endsWith(QLatin1String(kLiar));
        } else if (decoded->kind == Kind::Draw) {
            liar = decodeDrawRequest(payload)->documentTitle == QLatin1String(kLiar);
        }
        if (!liar) {
            // Frames for any other drawing are forwarded to the real renderer byte for byte,
            // header included.
            writeAll(inner, QByteArray(header, kHeaderBytes) + payload);
        } else if (answering) {
            // Once a lie returns false, later jobs for the liar get no answer at all.
            answering = lie(how, decoded->kind, decoded->job, timeoutSeconds);
        }
    }
}
