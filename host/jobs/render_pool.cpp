// SPDX-License-Identifier: Apache-2.0
#include "render_pool.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "stale_folders.h"
#include "system_error.h"
#include "unique_fd.h"

extern char** environ;

namespace orvanta::jobs {
namespace {

constexpr int kRendererSocket = 3;
constexpr qsizetype kFirstPayloadBytes = 1 << 20;
// Renderers that end as they start are tried again after a pause that doubles with each failed
// start, from 0.1 s; after five in a row jobs are refused with their reason, and another round is
// tried for a job a minute later.
constexpr int kFirstRestartMs = 100;
constexpr int kStartTries = 5;
constexpr qint64 kRetryAfterGivingUpMs = 60000;

// The folders as the file system knows them, device and inode: a folder removed and made again
// under its name is another folder, which a renderer bound to the first cannot read.
std::vector<std::pair<quint64, quint64>> folderIdentities(const QStringList& folders)
{
    std::vector<std::pair<quint64, quint64>> identities;
    for (const QString& folder : folders) {
        struct stat status {};
        if (::stat(QFile::encodeName(folder).constData(), &status) == 0) {
            identities.emplace_back(status.st_dev, status.st_ino);
        } else {
            identities.emplace_back(0, 0);
        }
    }
    return identities;
}

// A well-formed answer the host could not use: the renderer is not to be trusted with more.
JobFailure brokenAnswer(const QString& task)
{
    return {JobFailureKind::BrokenAnswer,
            QStringLiteral("%1 failed: the renderer's answer is broken").arg(task)};
}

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
    Worker(RenderPool& pool, pid_t pid, UniqueFd socket, UniqueFd pidfd,
           std::unique_ptr<QTemporaryDir> scratch, QStringList readable)
        : pool_(pool),
          readable_(std::move(readable)),
          readableIdentities_(folderIdentities(readable_)),
          bound_(!readable_.isEmpty()),
          pid_(pid),
          socket_(std::move(socket)),
          pidfd_(std::move(pidfd)),
          scratch_(std::move(scratch))
    {
        started_.start();
        reader_ = new QSocketNotifier(socket_.get(), QSocketNotifier::Read, this);
        connect(reader_, &QSocketNotifier::activated, this, [this] { readSome(); });
        writer_ = new QSocketNotifier(socket_.get(), QSocketNotifier::Write, this);
        writer_->setEnabled(false);
        connect(writer_, &QSocketNotifier::activated, this, [this] { writeSome(); });
        if (pidfd_.isOpen()) {
            auto* exited = new QSocketNotifier(pidfd_.get(), QSocketNotifier::Read, this);
            connect(exited, &QSocketNotifier::activated, this, [this] { reap(); });
        }
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, [this] {
            // Dead from this moment: an answer that comes now is not taken, and no other job
            // is given to a process about to be killed.
            retire({JobFailureKind::TimedOut, QStringLiteral("%1 took longer than %2 s")
                                                  .arg(job_ ? job_->task : QStringLiteral("a job"))
                                                  .arg(pool_.limits_.timeoutSeconds)});
        });
    }

    ~Worker() override
    {
        if (reaped_) {
            return;
        }
        killGroup();
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            return;
        }
        // A process in an uninterruptible wait dies when the kernel lets it: it is reaped then,
        // on a thread of its own, never by blocking the host's.
        try {
            std::thread([pid = pid_] {
                int ended = 0;
                ::waitpid(pid, &ended, 0);
            }).detach();
        } catch (const std::system_error&) {
            // Left a zombie until the host ends.
        }
    }

    bool isFree() const { return !job_ && !dead_; }
    bool holds(quint64 key) const { return held_.count(key) != 0; }
    // The folders beneath which it may read, once it is bound to them: by its start, or by the
    // first drawing it reads.
    const QStringList& readable() const { return readable_; }
    // Whether it may read beneath these folders: the same folders, not only the same names.
    bool reads(const QStringList& folders) const
    {
        return readable_ == folders && readableIdentities_ == folderIdentities(folders);
    }
    bool isBound() const { return bound_; }
    // The number of the last job it was given, 0 for none; numbers grow with time.
    quint32 lastJob() const { return jobNumber_; }
    qint64 processId() const { return pid_; }
    // Whether it ended by itself before it ever answered, soon after it started: a renderer
    // that cannot work here, rather than one a drawing stopped.
    bool diedAtStart() const
    {
        return !startFailure_.isEmpty() ||
               (jobNumber_ == 0 && !endedByHost_ && started_.elapsed() < kStartGraceMs);
    }
    const QString& startFailure() const { return startFailure_; }
    const QString& deathWords() const { return deathWords_; }

    void start(Job job, quint32 number)
    {
        // Its first job binds what it may read, as the renderer binds itself.
        if (!bound_) {
            readable_ = job.folders;
            readableIdentities_ = folderIdentities(readable_);
            bound_ = true;
        }
        job_ = std::move(job);
        jobNumber_ = number;
        if (job_->key != 0) {
            held_.insert(job_->key);
        }
        // The payload is shared with the job, not copied: it is kept until the job is answered, so
        // that a renderer that cannot start hands its job back whole.
        send(encodeHeader(job_->kind, number, job_->payload.size()));
        send(job_->payload);
        deadline_.start(pool_.limits_.timeoutSeconds * 1000);
    }

    void send(const QByteArray& bytes)
    {
        if (!bytes.isEmpty()) {
            out_.push_back(bytes);
        }
        writeSome();
    }

    void forget(quint64 key)
    {
        if (held_.erase(key) != 0) {
            send(frame(Kind::Forget, 0, encode(ForgetRequest{key})));
        }
    }

    // Ends the renderer at once; what it was doing is refused with the failure.
    void end(const JobFailure& failure)
    {
        endedByHost_ = true;
        if (!reaped_) {
            killGroup();
        }
        dead_ = true;
        finishJob(Kind::Failed, {}, failure);
    }

private:
    static constexpr qint64 kStartGraceMs = 2000;

    // The renderer and whatever it started: one process group, ended whole.
    void killGroup()
    {
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
    }

    // Ends the renderer and has the pool replace it.
    void retire(const JobFailure& failure)
    {
        if (dead_) {
            return;
        }
        end(failure);
        pool_.workerDied(this);
    }

    void writeSome()
    {
        while (!out_.empty()) {
            const QByteArray& bytes = out_.front();
            const ssize_t sent =
                ::send(socket_.get(), bytes.constData() + writtenOut_,
                       static_cast<size_t>(bytes.size() - writtenOut_), MSG_NOSIGNAL);
            if (sent > 0) {
                writtenOut_ += sent;
                if (writtenOut_ == bytes.size()) {
                    out_.pop_front();
                    writtenOut_ = 0;
                }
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
        while (!dead_ || reaped_) {
            const bool inHeader = !header_;
            if (!inHeader && filled_ == payload_.size()) {
                // Room grows with what arrives, so that a length alone claims no memory.
                payload_.resize(std::min<qsizetype>(header_->length, 2 * payload_.size()));
            }
            char* into = inHeader ? headerBytes_ + filled_ : payload_.data() + filled_;
            const qsizetype wanted = inHeader ? kHeaderBytes - filled_ : payload_.size() - filled_;
            const ssize_t got =
                wanted == 0 ? 0 : ::read(socket_.get(), into, static_cast<size_t>(wanted));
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
            if (!pidfd_.isOpen()) {
                reap();
            }
            return;
        }
    }

    // Moves on with what has been read: a whole header is checked, a whole frame handed on.
    // False when the renderer is done with: it broke the protocol, or said it must end.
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
        QByteArray payload = std::move(payload_);
        header_.reset();
        payload_ = QByteArray();
        filled_ = 0;
        if (dead_) {
            // Read only for what it said as it ended; the job was answered when it was ended.
            if (header.kind == Kind::Failed) {
                noteStartFailure(payload);
            }
            return true;
        }
        if (header.kind == Kind::Failed) {
            return takeFailure(header, payload);
        }
        const bool fitsJob = job_ && header.job == jobNumber_ &&
                             ((header.kind == Kind::Loaded && job_->kind == Kind::Load) ||
                              (header.kind == Kind::Page && job_->kind != Kind::Load));
        if (!fitsJob) {
            return broken(QStringLiteral("the renderer answered a question it was not asked"));
        }
        if (!finishJob(header.kind, std::move(payload), {})) {
            // A whole frame whose content the host cannot read: not to be trusted with more.
            retire({JobFailureKind::BrokenAnswer, {}});
            return false;
        }
        pool_.workerFinished(this);
        return true;
    }

    bool takeFailure(const FrameHeader& header, const QByteArray& payload)
    {
        const std::optional<FailedReply> failed = decodeFailedReply(payload);
        if (!failed) {
            return broken(QStringLiteral("the renderer's answer is broken"));
        }
        if (failed->kind == FailureKind::CannotStart) {
            noteStartFailure(payload);
            handBackJob();
            retire({JobFailureKind::NoRenderer, failed->why});
            return false;
        }
        const bool answersJob = job_ && (header.job == jobNumber_ || header.job == kJobInProgress);
        if (!answersJob) {
            return broken(QStringLiteral("the renderer answered a question it was not asked"));
        }
        if (failed->kind == FailureKind::OutOfMemory) {
            // Whatever it does next, a renderer whose heap ran out takes no more work.
            retire({JobFailureKind::OutOfMemory,
                    QStringLiteral("%1 needed more than %2").arg(job_->task, pool_.memoryText())});
            return false;
        }
        finishJob(Kind::Failed, {}, {JobFailureKind::Refused, failed->why});
        pool_.workerFinished(this);
        return true;
    }

    // A renderer that cannot start has done nothing of its job: it waits for another.
    void handBackJob()
    {
        if (job_) {
            deadline_.stop();
            pool_.waiting_.push_front(std::move(*job_));
            job_.reset();
        }
    }

    void noteStartFailure(const QByteArray& payload)
    {
        const std::optional<FailedReply> failed = decodeFailedReply(payload);
        if (failed && failed->kind == FailureKind::CannotStart) {
            startFailure_ = failed->why;
        }
    }

    bool broken(const QString& why)
    {
        retire({JobFailureKind::BrokenAnswer,
                QStringLiteral("%1 failed: %2")
                    .arg(job_ ? job_->task : QStringLiteral("a job"), why)});
        return false;
    }

    // Hands the job its answer: false when the answer could not be read.
    bool finishJob(Kind kind, QByteArray payload, const JobFailure& failure)
    {
        deadline_.stop();
        if (!job_) {
            return true;
        }
        Job job = std::move(*job_);
        job_.reset();
        return job.done(kind, std::move(payload), failure);
    }

    void reap()
    {
        int status = 0;
        if (reaped_ || ::waitpid(pid_, &status, pidfd_.isOpen() ? WNOHANG : 0) != pid_) {
            return;
        }
        reaped_ = true;
        // What it started goes with it.
        ::kill(-pid_, SIGKILL);
        // A last frame may still wait on the socket, such as the renderer's word that it ran
        // out of memory or cannot start.
        readSome();
        deathWords_ = deathText(status);
        if (dead_) {
            return;
        }
        if (!startFailure_.isEmpty()) {
            handBackJob();
        }
        if (job_) {
            const QString task = job_->task;
            const RenderLimits& limits = pool_.limits_;
            if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
                end({JobFailureKind::OutOfCpuTime,
                     QStringLiteral("%1 took more than %2 s of processor time")
                         .arg(task)
                         .arg(limits.cpuSeconds)});
            } else {
                end({JobFailureKind::Crashed,
                     QStringLiteral("%1 stopped its renderer (%2)").arg(task, deathWords_)});
            }
        }
        dead_ = true;
        pool_.workerDied(this);
    }

    RenderPool& pool_;
    QStringList readable_;
    std::vector<std::pair<quint64, quint64>> readableIdentities_;
    bool bound_;
    pid_t pid_;
    UniqueFd socket_;
    UniqueFd pidfd_;
    std::unique_ptr<QTemporaryDir> scratch_;  // the renderer's own files, removed with it
    QElapsedTimer started_;
    QSocketNotifier* reader_ = nullptr;
    QSocketNotifier* writer_ = nullptr;
    QTimer deadline_;
    char headerBytes_[kHeaderBytes] = {};
    std::optional<FrameHeader> header_;  // of the frame being read
    QByteArray payload_;
    qsizetype filled_ = 0;  // of the header, then of the payload
    std::deque<QByteArray> out_;
    qsizetype writtenOut_ = 0;  // of the first
    std::optional<Job> job_;
    quint32 jobNumber_ = 0;
    std::set<quint64> held_;
    bool endedByHost_ = false;  // rather than by itself
    bool reaped_ = false;
    bool dead_ = false;
    QString startFailure_;  // what it said when it could not start
    QString deathWords_;    // how it ended
};

RenderPool::RenderPool(QString program, RenderLimits limits, int size, QObject* parent)
    : QObject(parent), program_(std::move(program)), limits_(limits), size_(std::max(1, size))
{
    // What the renderers of a host killed outright left behind.
    removeStaleFolders(QDir::tempPath(), QStringLiteral("orvanta-render"));
    startWorkers();
}

RenderPool::~RenderPool()
{
    stop();
}

void RenderPool::stop()
{
    stopped_ = true;
    for (const std::unique_ptr<Worker>& worker : workers_) {
        worker->end({JobFailureKind::HostEnding, QStringLiteral("the host is ending")});
    }
    workers_.clear();
    while (!waiting_.empty()) {
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        job.done(Kind::Failed, {},
                 {JobFailureKind::HostEnding, QStringLiteral("the host is ending")});
    }
}

std::unique_ptr<RenderPool::Worker> RenderPool::spawn(const QStringList& folders, QString* why)
{
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        *why =
            QStringLiteral("cannot make a socket for a renderer: %1").arg(systemErrorText(errno));
        return nullptr;
    }
    UniqueFd hostEnd(sockets[0]);
    const UniqueFd rendererEnd(sockets[1]);
    // The one folder the renderer may write in, for files of its own.
    auto scratch = std::make_unique<QTemporaryDir>(
        ownFolderTemplate(QDir::tempPath(), QStringLiteral("orvanta-render")));
    if (!scratch->isValid()) {
        *why =
            QStringLiteral("cannot make a folder for a renderer: %1").arg(scratch->errorString());
        return nullptr;
    }
    const QByteArray scratchPath = QFile::encodeName(scratch->path());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A library that writes to standard output writes among the host's diagnostics instead.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, rendererEnd.get(), kRendererSocket);
    posix_spawn_file_actions_addclosefrom_np(&actions, kRendererSocket + 1);
    // A group of its own, so that whatever it starts is ended with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const QByteArray program = QFile::encodeName(program_);
    QList<QByteArray> arguments{program,
                                "--memory-mib",
                                QByteArray::number(limits_.memoryMiB),
                                "--cpu-seconds",
                                QByteArray::number(limits_.cpuSeconds),
                                "--scratch",
                                scratchPath};
    for (const QString& folder : folders) {
        arguments << "--read-beneath" << QFile::encodeName(folder);
    }
    std::vector<char*> argv;
    for (QByteArray& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        *why = QStringLiteral("cannot start the renderer %1: %2")
                   .arg(program_, systemErrorText(spawned));
        return nullptr;
    }
    ::fcntl(hostEnd.get(), F_SETFL, ::fcntl(hostEnd.get(), F_GETFL) | O_NONBLOCK);
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    return std::make_unique<Worker>(*this, pid, std::move(hostEnd), std::move(pidfd),
                                    std::move(scratch), folders);
}

void RenderPool::startWorkers()
{
    while (!stopped_ && workers_.size() < std::size_t(size_)) {
        QString why;
        std::unique_ptr<Worker> worker = spawn({}, &why);
        if (!worker) {
            qWarning("orvanta-host: %s", qUtf8Printable(why));
            startFailed(why);
            return;
        }
        workers_.push_back(std::move(worker));
    }
}

void RenderPool::startFailed(const QString& why)
{
    lastStartFailure_ = why;
    ++startFailures_;
    if (gaveUp()) {
        gaveUpAtMs_ = QDateTime::currentMSecsSinceEpoch();
        qWarning("orvanta-host: no renderer can be started: %s", qUtf8Printable(why));
        return;
    }
    if (restartPending_) {
        return;
    }
    restartPending_ = true;
    QTimer::singleShot(kFirstRestartMs << (startFailures_ - 1), this, [this] {
        restartPending_ = false;
        startWorkers();
        dispatch();
    });
}

bool RenderPool::gaveUp() const
{
    return startFailures_ >= kStartTries;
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
            done(Kind::Failed, {},
                 {JobFailureKind::HostEnding, QStringLiteral("the host is ending")});
        });
        return;
    }
    if (gaveUp() && QDateTime::currentMSecsSinceEpoch() - gaveUpAtMs_ > kRetryAfterGivingUpMs) {
        // What stopped the renderers may have passed: one more round of tries.
        startFailures_ = 0;
        startWorkers();
    }
    waiting_.push_back(std::move(job));
    dispatch();
}

RenderPool::Worker* RenderPool::freeWorkerFor(const Job& job)
{
    Worker* any = nullptr;  // the free one whose last job is the oldest
    Worker* sameFolders = nullptr;
    Worker* unbound = nullptr;
    Worker* bound = nullptr;  // any free one that reads a folder already
    for (const std::unique_ptr<Worker>& worker : workers_) {
        if (!worker->isFree()) {
            continue;
        }
        if (job.key != 0 && worker->holds(job.key)) {
            return worker.get();
        }
        if (sameFolders == nullptr && worker->isBound() && worker->reads(job.folders)) {
            sameFolders = worker.get();
        }
        if (unbound == nullptr && !worker->isBound()) {
            unbound = worker.get();
        }
        if (bound == nullptr && worker->isBound()) {
            bound = worker.get();
        }
        if (any == nullptr || worker->lastJob() < any->lastJob()) {
            any = worker.get();
        }
    }
    if (job.folders.isEmpty()) {
        // A job that reads no drawing leaves the renderers not yet bound to drawings' folders.
        return bound != nullptr ? bound : any;
    }
    if (sameFolders != nullptr || unbound != nullptr) {
        return sameFolders != nullptr ? sameFolders : unbound;
    }
    // The renderer used longest ago makes way: the others serve folders in use.
    return any != nullptr ? replaceFor(any, job.folders) : nullptr;
}

RenderPool::Worker* RenderPool::replaceFor(Worker* worker, const QStringList& folders)
{
    QString why;
    std::unique_ptr<Worker> fresh = spawn(folders, &why);
    if (!fresh) {
        qWarning("orvanta-host: %s", qUtf8Printable(why));
        return nullptr;
    }
    const auto found = std::find_if(workers_.begin(), workers_.end(),
                                    [worker](const auto& held) { return held.get() == worker; });
    // A free renderer has no job to refuse: it simply ends.
    worker->end({JobFailureKind::HostEnding, {}});
    found->release()->deleteLater();
    *found = std::move(fresh);
    return found->get();
}

void RenderPool::dispatch()
{
    while (!waiting_.empty()) {
        Worker* worker = freeWorkerFor(waiting_.front());
        if (worker == nullptr) {
            if (workers_.empty() && gaveUp()) {
                Job job = std::move(waiting_.front());
                waiting_.pop_front();
                job.done(Kind::Failed, {},
                         {JobFailureKind::NoRenderer,
                          QStringLiteral("%1 failed: %2").arg(job.task, lastStartFailure_)});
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
    startFailures_ = 0;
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
    const bool atStart = worker->diedAtStart();
    const QString why = !worker->startFailure().isEmpty()
                            ? worker->startFailure()
                            : QStringLiteral("the renderer %1 ended as it started (%2)")
                                  .arg(program_, worker->deathWords());
    // Deleted once the notifier that told of its end has returned.
    found->release()->deleteLater();
    workers_.erase(found);
    if (stopped_) {
        return;
    }
    if (atStart) {
        startFailed(why);
    } else {
        startWorkers();
    }
    QTimer::singleShot(0, this, [this] { dispatch(); });
}

void RenderPool::load(const LoadRequest& request, const QString& fileName, LoadDone done)
{
    const QString task = QStringLiteral("reading %1").arg(fileName);
    submit(
        {Kind::Load, encode(request), request.key, task,
         [task, done = std::move(done)](Kind kind, QByteArray payload, const JobFailure& failure) {
             if (kind != Kind::Loaded) {
                 done(std::nullopt, failure);
                 return true;
             }
             const std::optional<LoadedReply> loaded = decodeLoadedReply(payload);
             done(loaded, loaded ? JobFailure{} : brokenAnswer(task));
             return loaded.has_value();
         },
         foldersToRead(request.path, request.readable)});
}

// What a job whose answer is a page hands on: the PDF and its warnings, or why there is none.
RenderPool::Answer RenderPool::pageAnswer(const QString& task, PageDone done)
{
    return
        [task, done = std::move(done)](Kind kind, QByteArray payload, const JobFailure& failure) {
            if (kind != Kind::Page) {
                done(std::nullopt, failure, {});
                return true;
            }
            std::optional<PageReply> page = decodePageReply(std::move(payload));
            if (!page) {
                done(std::nullopt, brokenAnswer(task), {});
                return false;
            }
            done(std::move(page->pdf), {}, page->warnings);
            return true;
        };
}

RenderPool::Answer RenderPool::pdfAnswer(const QString& task, PdfDone done)
{
    return pageAnswer(
        task, [done = std::move(done)](std::optional<QByteArray> pdf, const JobFailure& failure,
                                       const QStringList&) { done(std::move(pdf), failure); });
}

void RenderPool::draw(const DrawRequest& request, const QString& sheetName, PageDone done)
{
    const QString task = QStringLiteral("drawing sheet %1").arg(sheetName);
    submit({Kind::Draw, encode(request), request.document.key, task,
            pageAnswer(task, std::move(done)),
            foldersToRead(request.document.path, request.document.readable)});
}

void RenderPool::bind(const BindRequest& request, PdfDone done)
{
    const QString task = QStringLiteral("binding the PDF set %1").arg(request.title);
    // Binding reads no file: any renderer does it.
    submit({Kind::Bind, encode(request), 0, task, pdfAnswer(task, std::move(done)), {}});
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
