// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "jobs/render_protocol.h"

namespace orvanta::jobs {

// The limits every renderer works under, and the defaults.
struct RenderLimits {
    qint64 memoryMiB = 2048;   // address space of one renderer
    int timeoutSeconds = 120;  // wall-clock time of one job
    int cpuSeconds = 120;      // processor time of one job
};

// Why a job came back without its answer. The pool decides what becomes of a renderer by these
// kinds alone; the words go to people.
enum class JobFailureKind {
    Refused,       // the renderer refused the drawing or the page, and goes on
    OutOfMemory,   // it ran out of memory: it was ended and replaced
    TimedOut,      // past the job's deadline: ended and replaced
    OutOfCpuTime,  // past the job's processor time: ended and replaced
    Crashed,       // it ended by itself, or closed its socket
    BrokenAnswer,  // it said something the host cannot read: ended and replaced
    NoRenderer,    // no renderer could be started
    HostEnding,
};
struct JobFailure {
    JobFailureKind kind = JobFailureKind::Refused;
    QString words;
};

// The renderer processes of the host: started at once, kept and reused, one job each at a
// time. A job goes to the renderer that already holds its drawing when that one is free, else
// to any free one, else it waits its turn. A renderer that crashes, aborts, runs out of memory
// or past its deadline costs the job it was doing, said in the user's words, and is replaced at
// once; every other job goes on. Renderers that end as they start are started again after a
// growing pause, and after a few tries jobs are refused with the reason the renderer gave. Each
// renderer is a process group of its own, ended whole. A renderer reads files only beneath the
// folders it was started for (the folder of the drawings it reads): a job for a drawing
// elsewhere goes to a renderer started for that folder, one that is free ending to make way.
// Every callback runs on the thread the pool lives on, never inside the call that started the
// job.
class RenderPool : public QObject {
    Q_OBJECT

public:
    RenderPool(QString program, RenderLimits limits, int size, QObject* parent = nullptr);
    ~RenderPool() override;

    // A new key for a drawing about to be read.
    quint64 newKey() { return ++lastKey_; }

    using LoadDone =
        std::function<void(std::optional<LoadedReply> loaded, const JobFailure& failure)>;
    using PdfDone = std::function<void(std::optional<QByteArray> pdf, const JobFailure& failure)>;
    // A drawn page, with what it leaves out.
    using PageDone = std::function<void(std::optional<QByteArray> pdf, const JobFailure& failure,
                                        const QStringList& warnings)>;
    // fileName names the file in what is said when reading it fails.
    void load(const LoadRequest& request, const QString& fileName, LoadDone done);
    void draw(const DrawRequest& request, const QString& sheetName, PageDone done);
    void bind(const BindRequest& request, PdfDone done);
    // The document is closed: the renderers that hold its drawing drop it.
    void forget(quint64 key);
    // Ends every renderer now; jobs in progress or waiting are refused.
    void stop();

    const RenderLimits& limits() const { return limits_; }

private:
    class Worker;
    // What a job hands on: the answer's kind and payload, or, with Kind::Failed, why not. False
    // when the payload could not be read.
    using Answer = std::function<bool(Kind kind, QByteArray payload, const JobFailure& failure)>;
    struct Job {
        Kind kind;
        QByteArray payload;
        quint64 key = 0;  // the drawing it needs, 0 for none
        QString task;     // "reading site.dxf", said when it fails
        Answer done;
        QStringList folders;  // where its renderer must be able to read; none for a bind
    };

    void submit(Job job);
    static Answer pageAnswer(const QString& task, PageDone done);
    static Answer pdfAnswer(const QString& task, PdfDone done);
    void dispatch();
    Worker* freeWorkerFor(const Job& job);
    // Ends a free renderer and starts one that may read beneath these folders in its place.
    Worker* replaceFor(Worker* worker, const QStringList& folders);
    void workerFinished(Worker* worker);
    void workerDied(Worker* worker);
    // Starts renderers until there are as many as the pool keeps.
    void startWorkers();
    // A renderer could not start, or ended as it started: it is tried again after a pause
    // that doubles, until the pool gives up.
    void startFailed(const QString& why);
    bool gaveUp() const;
    std::unique_ptr<Worker> spawn(const QStringList& folders, QString* why);
    QString memoryText() const;

    QString program_;
    RenderLimits limits_;
    int size_;
    bool stopped_ = false;
    quint64 lastKey_ = 0;
    quint32 lastJob_ = 0;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::deque<Job> waiting_;
    int startFailures_ = 0;  // in a row, since a renderer last answered a job
    QString lastStartFailure_;
    bool restartPending_ = false;
    qint64 gaveUpAtMs_ = 0;  // on the monotonic clock

    friend class Worker;
};

// Where the host finds its renderer: ORVANTA_RENDERER when set, else beside the host's own
// executable, else in the libexec folder of its installation.
QString rendererProgram(const QString& hostDirectory);

}  // namespace orvanta::jobs
