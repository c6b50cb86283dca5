// SPDX-License-Identifier: Apache-2.0
#include "render_pool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "system_error.h"

extern char** environ;

namespace orvanta::jobs {
namespace {

constexpr int kRendererSocket = 3;
constexpr qsizetype kFirstPayloadBytes = 1 << 20;

QString deathText(int status)
{
    if (WIFSIGNALED(status)) {
        return QStringLiteral("signal %1, %2")
            .arg(WTERMSIG(status))
            .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))));
    }
    return QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
}

}  // namespace

// One renderer process and the host's end of its socket.
class RenderPool::Worker : public QObject {
public:
    Worker(RenderPool& pool, pid_t pid, int socket, int pidfd)
        : pool_(pool), pid_(pid), socket_(socket), pidfd_(pidfd)
    {
        reader_ = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
        connect(reader_, &QSocketNotifier::activated, this, [this] { readSome(); });
        writer_ = new QSocketNotifier(socket_, QSocketNotifier::Write, this);
        writer_->setEnabled(false);
        connect(writer_, &QSocketNotifier::activated, this, [this] { writeSome(); });
        if (pidfd_ >= 0) {
            auto* exited = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
            connect(exited, &QSocketNotifier::activated, this, [this] { reap(); });
        }
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, [this] {
            timedOut_ = true;
            ::kill(pid_, SIGKILL);
        });
    }

    ~Worker() override
    {
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        ::close(socket_);
        if (pidfd_ >= 0) {
            ::close(pidfd_);
        }
    }

    bool isFree() const { return !job_ && !dead_ && !retiring_; }
    bool holds(quint64 key) const { return held_.count(key) != 0; }

    void start(Job job, quint32 number)
    {
        job_ = std::move(job);
        jobNumber_ = number;
        timedOut_ = false;
        if (job_->key != 0) {
            held_.insert(job_->key);
        }
        send(frame(job_->kind, number, job_->payload));
        job_->payload.clear();
        deadline_.start(pool_.limits_.timeoutSeconds * 1000);
    }

    void send(const QByteArray& bytes)
    {
        out_.append(bytes);
        writeSome();
    }

    void forget(quint64 key)
    {
        if (held_.erase(key) != 0) {
            send(frame(Kind::Forget, 0, encode(ForgetRequest{key})));
        }
    }

    // Ends the renderer at once; what it was doing is refused with why.
    void end(const QString& why)
    {
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
        }
        finishJob({}, {}, why);
        dead_ = true;
    }

private:
    void writeSome()
    {
        while (writtenOut_ < out_.size()) {
            const ssize_t sent =
                ::send(socket_, out_.constData() + writtenOut_,
                       static_cast<size_t>(out_.size() - writtenOut_), MSG_NOSIGNAL);
            if (sent > 0) {
                writtenOut_ += sent;
            } else if (sent < 0 && errno == EINTR) {
                continue;
            } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                writer_->setEnabled(true);
                return;
            } else {
                // The renderer is gone; its exit says why.
                break;
            }
        }
        out_.clear();
        writtenOut_ = 0;
        writer_->setEnabled(false);
    }

    // Reads what the renderer sent: a header, then a payload read straight into a buffer of its
    // own size.
    void readSome()
    {
        for (;;) {
            const bool inHeader = !header_;
            if (!inHeader && filled_ == payload_.size()) {
                // Room grows with what arrives, so that a length alone claims no memory.
                payload_.resize(std::min<qsizetype>(header_->length, 2 * payload_.size()));
            }
            char* into = inHeader ? headerBytes_ + filled_ : payload_.data() + filled_;
            const qsizetype wanted = inHeader ? kHeaderBytes - filled_ : payload_.size() - filled_;
            const ssize_t got =
                wanted == 0 ? 0 : ::read(socket_, into, static_cast<size_t>(wanted));
            if (got > 0 || wanted == 0) {
                filled_ += got;
                if (!takeFrame()) {
                    return;
                }
                continue;
            }
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            }
            // The renderer closed its end: it is ending.
            reader_->setEnabled(false);
            if (pidfd_ < 0) {
                reap();
            }
            return;
        }
    }

    // Moves on with what has been read: a whole header is checked, a whole frame handed on.
    // False when the renderer broke the protocol and was ended.
    bool takeFrame()
    {
        if (!header_) {
            if (filled_ < kHeaderBytes) {
                return true;
            }
            QString why;
            header_ = decodeHeader(headerBytes_, &why);
            if (!header_) {
                return broken(why);
            }
            payload_ = QByteArray(std::min<qsizetype>(header_->length, kFirstPayloadBytes),
                                  Qt::Uninitialized);
            filled_ = 0;
        }
        if (filled_ < qsizetype(header_->length)) {
            return true;
        }
        const FrameHeader header = *header_;
        const QByteArray payload = std::move(payload_);
        header_.reset();
        payload_ = QByteArray();
        filled_ = 0;
        const bool answersJob = job_ && (header.job == jobNumber_ ||
                                         (header.kind == Kind::Failed && header.job == ~0u));
        const bool fitsJob =
            answersJob && (header.kind == Kind::Failed ||
                           (header.kind == Kind::Loaded && job_->kind == Kind::Load) ||
                           (header.kind == Kind::Page && job_->kind != Kind::Load));
        if (!fitsJob) {
            return broken(QStringLiteral("the renderer answered a question it was not asked"));
        }
        if (header.kind == Kind::Failed) {
            const std::optional<FailedReply> failed = decodeFailedReply(payload);
            // A renderer that ran out of memory ends after saying so: it takes no more jobs.
            retiring_ = !failed || failed->kind == FailureKind::OutOfMemory;
        }
        finishJob(header.kind, payload, {});
        pool_.workerFinished(this);
        return true;
    }

    bool broken(const QString& why)
    {
        end(QStringLiteral("%1 failed: %2").arg(job_ ? job_->task : QStringLiteral("a job"), why));
        pool_.workerDied(this);
        return false;
    }

    void finishJob(Kind kind, const QByteArray& payload, const QString& why)
    {
        deadline_.stop();
        if (!job_) {
            return;
        }
        Job job = std::move(*job_);
        job_.reset();
        job.done(kind, payload, why);
    }

    void reap()
    {
        int status = 0;
        if (reaped_ || ::waitpid(pid_, &status, pidfd_ >= 0 ? WNOHANG : 0) != pid_) {
            return;
        }
        reaped_ = true;
        // A last frame may still wait on the socket, such as the renderer's word that it ran
        // out of memory.
        readSome();
        if (job_) {
            const QString task = job_->task;
            const RenderLimits& limits = pool_.limits_;
            QString why;
            if (timedOut_) {
                why =
                    QStringLiteral("%1 took longer than %2 s").arg(task).arg(limits.timeoutSeconds);
            } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
                why = QStringLiteral("%1 took more than %2 s of processor time")
                          .arg(task)
                          .arg(limits.cpuSeconds);
            } else {
                why = QStringLiteral("%1 stopped its renderer (%2)").arg(task, deathText(status));
            }
            finishJob({}, {}, why);
        }
        dead_ = true;
        pool_.workerDied(this);
    }

    RenderPool& pool_;
    pid_t pid_;
    int socket_;
    int pidfd_;
    QSocketNotifier* reader_ = nullptr;
    QSocketNotifier* writer_ = nullptr;
    QTimer deadline_;
    char headerBytes_[kHeaderBytes] = {};
    std::optional<FrameHeader> header_;  // of the frame being read
    QByteArray payload_;
    qsizetype filled_ = 0;  // of the header, then of the payload
    QByteArray out_;
    qsizetype writtenOut_ = 0;
    std::optional<Job> job_;
    quint32 jobNumber_ = 0;
    std::set<quint64> held_;
    bool timedOut_ = false;
    bool reaped_ = false;
    bool dead_ = false;
    bool retiring_ = false;
};

RenderPool::RenderPool(QString program, RenderLimits limits, int size, QObject* parent)
    : QObject(parent), program_(std::move(program)), limits_(limits), size_(std::max(1, size))
{
    for (int i = 0; i < size_; ++i) {
        if (std::unique_ptr<Worker> worker = spawn()) {
            workers_.push_back(std::move(worker));
        }
    }
}

RenderPool::~RenderPool()
{
    stop();
}

void RenderPool::stop()
{
    stopped_ = true;
    for (const std::unique_ptr<Worker>& worker : workers_) {
        worker->end(QStringLiteral("the host is ending"));
    }
    workers_.clear();
    while (!waiting_.empty()) {
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        job.done({}, {}, QStringLiteral("the host is ending"));
    }
}

std::unique_ptr<RenderPool::Worker> RenderPool::spawn()
{
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        qWarning("orvanta-host: cannot make a socket for a renderer: %s",
                 qUtf8Printable(systemErrorText(errno)));
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A library that writes to standard output writes among the host's diagnostics instead.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], kRendererSocket);
    posix_spawn_file_actions_addclosefrom_np(&actions, kRendererSocket + 1);
    const QByteArray program = QFile::encodeName(program_);
    const QByteArray memory = QByteArray::number(limits_.memoryMiB);
    const QByteArray cpu = QByteArray::number(limits_.cpuSeconds);
    char* const argv[] = {
        const_cast<char*>(program.constData()), const_cast<char*>("--memory-mib"),
        const_cast<char*>(memory.constData()),  const_cast<char*>("--cpu-seconds"),
        const_cast<char*>(cpu.constData()),     nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sockets[1]);
    if (spawned != 0) {
        qWarning("orvanta-host: cannot start the renderer %s: %s", program.constData(),
                 qUtf8Printable(systemErrorText(spawned)));
        ::close(sockets[0]);
        return nullptr;
    }
    ::fcntl(sockets[0], F_SETFL, ::fcntl(sockets[0], F_GETFL) | O_NONBLOCK);
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return std::make_unique<Worker>(*this, pid, sockets[0], pidfd);
}

QString RenderPool::memoryText() const
{
    return limits_.memoryMiB % 1024 == 0 ? QStringLiteral("%1 GiB").arg(limits_.memoryMiB / 1024)
                                         : QStringLiteral("%1 MiB").arg(limits_.memoryMiB);
}

void RenderPool::submit(Job job)
{
    if (stopped_) {
        QTimer::singleShot(0, this, [done = std::move(job.done)] {
            done({}, {}, QStringLiteral("the host is ending"));
        });
        return;
    }
    // What a job that fails says: its reply, or the pool's words for why there is none.
    job.done = [this, task = job.task, done = std::move(job.done)](
                   Kind kind, const QByteArray& payload, const QString& why) {
        if (kind != Kind::Failed) {
            done(kind, payload, why);
            return;
        }
        const std::optional<FailedReply> failed = decodeFailedReply(payload);
        if (!failed) {
            done({}, {}, QStringLiteral("%1 failed: the renderer's answer is broken").arg(task));
        } else if (failed->kind == FailureKind::OutOfMemory) {
            done({}, {}, QStringLiteral("%1 needed more than %2").arg(task, memoryText()));
        } else {
            done({}, {}, failed->why);
        }
    };
    waiting_.push_back(std::move(job));
    dispatch();
}

RenderPool::Worker* RenderPool::freeWorkerFor(quint64 key)
{
    Worker* any = nullptr;
    for (const std::unique_ptr<Worker>& worker : workers_) {
        if (!worker->isFree()) {
            continue;
        }
        if (key != 0 && worker->holds(key)) {
            return worker.get();
        }
        if (any == nullptr) {
            any = worker.get();
        }
    }
    return any;
}

void RenderPool::dispatch()
{
    while (!waiting_.empty()) {
        Worker* worker = freeWorkerFor(waiting_.front().key);
        if (worker == nullptr) {
            if (workers_.empty()) {
                Job job = std::move(waiting_.front());
                waiting_.pop_front();
                job.done({}, {},
                         QStringLiteral("%1 failed: no renderer can be started (%2)")
                             .arg(job.task, program_));
                continue;
            }
            return;
        }
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        worker->start(std::move(job), ++lastJob_);
    }
}

void RenderPool::workerFinished(Worker*)
{
    // Further jobs start once the answer has been handed on, never inside it.
    QTimer::singleShot(0, this, [this] { dispatch(); });
}

void RenderPool::workerDied(Worker* worker)
{
    const auto found = std::find_if(workers_.begin(), workers_.end(),
                                    [worker](const auto& held) { return held.get() == worker; });
    if (found == workers_.end()) {
        return;
    }
    // Deleted once the notifier that told of its end has returned.
    found->release()->deleteLater();
    workers_.erase(found);
    if (!stopped_) {
        if (std::unique_ptr<Worker> fresh = spawn()) {
            workers_.push_back(std::move(fresh));
        }
    }
    QTimer::singleShot(0, this, [this] { dispatch(); });
}

void RenderPool::load(const LoadRequest& request, const QString& fileName, LoadDone done)
{
    const QString task = QStringLiteral("reading %1").arg(fileName);
    submit(
        {Kind::Load, encode(request), request.key, task,
         [task, done = std::move(done)](Kind kind, const QByteArray& payload, const QString& why) {
             if (kind != Kind::Loaded) {
                 done(std::nullopt, why);
                 return;
             }
             const std::optional<LoadedReply> loaded = decodeLoadedReply(payload);
             done(loaded,
                  loaded ? QString()
                         : QStringLiteral("%1 failed: the renderer's answer is broken").arg(task));
         }});
}

// What a job whose answer is a page hands on: the PDF and its warnings, or why there is none.
std::function<void(Kind, const QByteArray&, const QString&)> RenderPool::pageAnswer(
    const QString& task, PageDone done)
{
    return
        [task, done = std::move(done)](Kind kind, const QByteArray& payload, const QString& why) {
            if (kind != Kind::Page) {
                done(std::nullopt, why, {});
                return;
            }
            std::optional<PageReply> page = decodePageReply(payload);
            if (!page) {
                done(std::nullopt,
                     QStringLiteral("%1 failed: the renderer's answer is broken").arg(task), {});
                return;
            }
            done(std::move(page->pdf), QString(), page->warnings);
        };
}

std::function<void(Kind, const QByteArray&, const QString&)> RenderPool::pdfAnswer(
    const QString& task, PdfDone done)
{
    return pageAnswer(task,
                      [done = std::move(done)](std::optional<QByteArray> pdf, const QString& why,
                                               const QStringList&) { done(std::move(pdf), why); });
}

void RenderPool::draw(const DrawRequest& request, const QString& sheetName, PageDone done)
{
    const QString task = QStringLiteral("drawing sheet %1").arg(sheetName);
    submit({Kind::Draw, encode(request), request.document.key, task,
            pageAnswer(task, std::move(done))});
}

void RenderPool::bind(const BindRequest& request, PdfDone done)
{
    const QString task = QStringLiteral("binding the PDF set %1").arg(request.title);
    submit({Kind::Bind, encode(request), 0, task, pdfAnswer(task, std::move(done))});
}

void RenderPool::forget(quint64 key)
{
    for (const std::unique_ptr<Worker>& worker : workers_) {
        worker->forget(key);
    }
}

QString rendererProgram(const QString& hostDirectory)
{
    const QString named = qEnvironmentVariable("ORVANTA_RENDERER");
    if (!named.isEmpty()) {
        return named;
    }
    const QDir host(hostDirectory);
    const QString beside = host.filePath(QStringLiteral("orvanta-render"));
    if (QFileInfo(beside).isExecutable()) {
        return beside;
    }
    return QDir::cleanPath(host.filePath(QStringLiteral("../libexec/quillset/orvanta-render")));
}

}  // namespace orvanta::jobs
