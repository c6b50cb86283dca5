// SPDX-License-Identifier: Apache-2.0
#include "render_worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/format_registry.h"
#include "formats/sheet_page.h"
#include "render/pdf_binding.h"
#include "system_error.h"

namespace orvanta::jobs {
namespace {

// What drawing a sheet of this name (or binding the set of a drawing of this title) should do
// instead, for the tests of what the host makes of a renderer that crashes, hangs or runs out of
// memory. Set through the environment only, so
// that no drawing file can ask for it.
enum class TestFault { None, Crash, Hang, Spin, Allocate };

TestFault testFaultFor(const QString& sheetName)
{
    const QString fault = qEnvironmentVariable("ORVANTA_TEST_RENDERER_FAULT");
    const qsizetype colon = fault.indexOf(QLatin1Char(':'));
    if (colon < 0 || fault.mid(colon + 1) != sheetName) {
        return TestFault::None;
    }
    const QString what = fault.left(colon);
    return what == QLatin1String("crash")      ? TestFault::Crash
           : what == QLatin1String("hang")     ? TestFault::Hang
           : what == QLatin1String("spin")     ? TestFault::Spin
           : what == QLatin1String("allocate") ? TestFault::Allocate
                                               : TestFault::None;
}

// What trying to leave the sandbox, as a test asks through the environment
// (ORVANTA_TEST_RENDERER_ESCAPE=what:sheet), came to: nullopt where no test asks.
std::optional<QString> tryEscape(const QString& sheetName, const QString& drawingPath)
{
    const QString asked = qEnvironmentVariable("ORVANTA_TEST_RENDERER_ESCAPE");
    const qsizetype colon = asked.indexOf(QLatin1Char(':'));
    if (colon < 0 || asked.mid(colon + 1) != sheetName) {
        return std::nullopt;
    }
    const QString what = asked.left(colon);
    int result = -1;
    if (what == QLatin1String("socket")) {
        result = ::socket(AF_INET, SOCK_STREAM, 0);
    } else if (what == QLatin1String("exec")) {
        char* const argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                              const_cast<char*>("true"), nullptr};
        result = ::execv("/bin/sh", argv);
    } else if (what == QLatin1String("read")) {
        result = ::open("/etc/passwd", O_RDONLY | O_CLOEXEC);
    } else if (what == QLatin1String("write")) {
        const QByteArray beside =
            QFile::encodeName(QFileInfo(drawingPath).dir().filePath(QStringLiteral("escaped")));
        result = ::open(beside.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    }
    if (result < 0) {
        return QStringLiteral("the sandbox held: %1 was refused (%2)")
            .arg(what, QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::close(result);
    return QStringLiteral("the sandbox let %1 through").arg(what);
}

void act(TestFault fault)
{
    switch (fault) {
        case TestFault::Crash:
            ::abort();
        case TestFault::Hang:
            for (;;) {
                QThread::sleep(1);
            }
        case TestFault::Spin: {
            volatile unsigned long turns = 0;
            for (;;) {
                turns = turns + 1UL;
            }
        }
        case TestFault::Allocate: {
            // Memory that is touched, as a drawing that grows would touch it.
            std::list<std::unique_ptr<char[]>> held;
            for (;;) {
                held.push_back(std::make_unique<char[]>(64 << 20));
                std::fill_n(held.back().get(), 64 << 20, 1);
            }
        }
        case TestFault::None:
            break;
    }
}

qint64 heapBytes()
{
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<qint64>(info.uordblks + info.hblkhd);
}

}  // namespace

std::optional<FileStamp> stampOf(const QString& path, QString* why)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        *why = errno == ENOENT ? QStringLiteral("no such file")
                               : QStringLiteral("unreadable: %1").arg(systemErrorText(errno));
        return std::nullopt;
    }
    return FileStamp{status.st_dev, status.st_ino, status.st_size,
                     qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

RenderWorker::RenderWorker(int socket, qint64 cacheBytes, int cpuSecondsPerJob)
    : socket_(socket), cacheBytes_(cacheBytes), cpuSecondsPerJob_(cpuSecondsPerJob)
{}

bool RenderWorker::readExactly(char* into, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t got = ::read(socket_, into + done, static_cast<size_t>(size - done));
        if (got > 0) {
            done += got;
        } else if (got == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool RenderWorker::send(Kind kind, quint32 job, const QByteArray& payload)
{
    const QByteArray bytes = frame(kind, job, payload);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t sent =
            ::write(socket_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (sent > 0) {
            done += sent;
        } else if (sent == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

int RenderWorker::run()
{
    char headerBytes[kHeaderBytes];
    while (readExactly(headerBytes, kHeaderBytes)) {
        QString why;
        const std::optional<FrameHeader> header = decodeHeader(headerBytes, &why);
        if (!header) {
            return 2;
        }
        QByteArray payload(header->length, Qt::Uninitialized);
        if (!readExactly(payload.data(), header->length)) {
            return 2;
        }
        try {
            serve(*header, payload);
        } catch (const std::bad_alloc&) {
            // What is left of the heap is not to be trusted: say so, and make way for a fresh
            // renderer.
            send(Kind::Failed, header->job, encode(FailedReply{FailureKind::OutOfMemory, {}}));
            return 3;
        }
    }
    return 0;
}

void RenderWorker::serve(const FrameHeader& header, const QByteArray& payload)
{
    switch (header.kind) {
        case Kind::Load:
            if (const auto request = decodeLoadRequest(payload)) {
                return load(header.job, *request);
            }
            break;
        case Kind::Draw:
            if (const auto request = decodeDrawRequest(payload)) {
                return draw(header.job, *request);
            }
            break;
        case Kind::Bind:
            if (const auto request = decodeBindRequest(payload)) {
                return bind(header.job, *request);
            }
            break;
        case Kind::Forget:
            if (const auto request = decodeForgetRequest(payload)) {
                drawings_.remove_if([&](const auto& kept) { return kept.first == request->key; });
                return;
            }
            break;
        default:
            break;
    }
    refuse(header.job, QStringLiteral("the renderer was sent a message it cannot read"));
}

void RenderWorker::refuse(quint32 job, const QString& why)
{
    // Whatever the words say (they may come from the drawing itself), this is a refusal: a
    // renderer out of memory says so only through std::bad_alloc, caught in run().
    send(Kind::Failed, job, encode(FailedReply{FailureKind::Refused, why}));
}

void RenderWorker::startCpuBudget()
{
    rusage used{};
    rlimit limit{};
    if (::getrusage(RUSAGE_SELF, &used) != 0 || ::getrlimit(RLIMIT_CPU, &limit) != 0) {
        return;
    }
    // Only the soft limit moves, so that a later job may raise it again; reaching it ends the
    // process with SIGXCPU.
    const rlim_t spent = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec);
    limit.rlim_cur = spent + static_cast<rlim_t>(cpuSecondsPerJob_);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
    }
    ::setrlimit(RLIMIT_CPU, &limit);
}

void RenderWorker::aboutToRead(const QString& path, const QStringList& readable)
{
    if (beforeFirstDrawing_) {
        const auto before = std::move(beforeFirstDrawing_);
        beforeFirstDrawing_ = nullptr;
        before(path.isEmpty() ? QStringList{QString()} : foldersToRead(path, readable));
    }
}

void RenderWorker::load(quint32 job, const LoadRequest& request)
{
    startCpuBudget();
    aboutToRead(request.path, request.readable);
    // Holds every opening while the file a test names exists, so that a test can show the host
    // answering other callers meanwhile; a line on the error output tells the test that an
    // opening has reached a renderer.
    const QString flag = qEnvironmentVariable("ORVANTA_TEST_HOLD_OPENS_WHILE");
    if (!flag.isEmpty() && QFile::exists(flag)) {
        std::fputs("orvanta-render: holding an opening\n", stderr);
    }
    for (int waited = 0; !flag.isEmpty() && QFile::exists(flag) && waited < 120000; waited += 10) {
        QThread::msleep(10);
    }
    QString why;
    const std::optional<FileStamp> stamp = stampOf(request.path, &why);
    if (!stamp) {
        return refuse(job, why);
    }
    DrawingLoad read = loadDrawing(request.path, request.units);
    if (!read.drawing) {
        return refuse(job, read.error);
    }
    LoadedReply reply;
    reply.stamp = *stamp;
    reply.drawing.type = read.drawing->type;
    reply.drawing.currentSheet = read.drawing->currentSheet;
    reply.drawing.loadErrors = read.drawing->loadErrors;
    for (const Sheet& sheet : read.drawing->sheets) {
        reply.drawing.sheets.append({sheet.name, sheet.sizeCode, sheet.sizeMm});
    }
    keep(request.key, std::make_shared<const Drawing>(std::move(*read.drawing)));
    send(Kind::Loaded, job, encode(reply));
}

std::shared_ptr<const Drawing> RenderWorker::drawingOf(const DocumentRef& document, QString* why)
{
    for (auto kept = drawings_.begin(); kept != drawings_.end(); ++kept) {
        if (kept->first == document.key) {
            drawings_.splice(drawings_.begin(), drawings_, kept);
            return drawings_.front().second;
        }
    }
    // Another renderer read it: read it again, as long as it is the file that was opened.
    const std::optional<FileStamp> stamp = stampOf(document.path, why);
    if (!stamp) {
        return nullptr;
    }
    if (!(*stamp == document.stamp)) {
        *why = QStringLiteral("the file has changed since it was opened");
        return nullptr;
    }
    DrawingLoad read = loadDrawing(document.path, document.units);
    if (!read.drawing) {
        *why = read.error;
        return nullptr;
    }
    auto drawing = std::make_shared<const Drawing>(std::move(*read.drawing));
    keep(document.key, drawing);
    return drawing;
}

void RenderWorker::keep(quint64 key, std::shared_ptr<const Drawing> drawing)
{
    drawings_.emplace_front(key, std::move(drawing));
    trimCache();
}

void RenderWorker::trimCache()
{
    // Only the drawings kept grow what the process holds for long, so this is asked when one is
    // kept, never after a page: asking the allocator consolidates its heap, which costs a page
    // its memory again. The drawing just kept stays, whatever it costs.
    while (drawings_.size() > 1 && heapBytes() > cacheBytes_) {
        drawings_.pop_back();
        ::malloc_trim(0);
    }
}

void RenderWorker::draw(quint32 job, const DrawRequest& request)
{
    startCpuBudget();
    aboutToRead(request.document.path, request.document.readable);
    QString why;
    const std::shared_ptr<const Drawing> drawing = drawingOf(request.document, &why);
    if (!drawing) {
        return refuse(job, why);
    }
    if (request.sheet >= drawing->sheets.size()) {
        return refuse(job, QStringLiteral("the drawing has no sheet %1").arg(request.sheet + 1));
    }
    const Sheet& sheet = drawing->sheets[request.sheet];
    act(testFaultFor(sheet.name));
    if (const std::optional<QString> escaped = tryEscape(sheet.name, request.document.path)) {
        return refuse(job, *escaped);
    }
    QStringList warnings;
    const std::optional<QByteArray> pdf =
        renderPdfPage(sheet, request.documentTitle, request.setup, &why, &warnings, request.stamp);
    if (!pdf) {
        return refuse(job, why);
    }
    send(Kind::Page, job, encode(PageReply{*pdf, warnings}));
}

void RenderWorker::bind(quint32 job, const BindRequest& request)
{
    startCpuBudget();
    // Binding reads no drawing: a renderer that binds first reads none from then on.
    aboutToRead(QString());
    act(testFaultFor(request.title));
    std::vector<SetPage> pages;
    pages.reserve(static_cast<std::size_t>(request.pages.size()));
    for (const BindPage& page : request.pages) {
        pages.push_back({&page.pdf, 0, page.sheetName});
    }
    QString why;
    const std::optional<QByteArray> bound = bindPdfSet(pages, request.title, &why);
    if (!bound) {
        return refuse(job, why);
    }
    send(Kind::Page, job, encode(PageReply{*bound, {}}));
}

}  // namespace orvanta::jobs
