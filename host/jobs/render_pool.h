// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QString>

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

// The renderer processes of the host: started at once, kept and reused, one job each at a
// time. A job goes to the renderer that already holds its drawing when that one is free, else
// to any free one, else it waits its turn. A renderer that crashes, aborts, runs out of memory
// or past its deadline costs the job it was doing, said in the user's words, and is replaced;
// every other job goes on. Every callback runs on the thread the pool lives on, never inside
// the call that started the job.
class RenderPool : public QObject {
    Q_OBJECT

public:
    RenderPool(QString program, RenderLimits limits, int size, QObject* parent = nullptr);
    ~RenderPool() override;

    // A new key for a drawing about to be read.
    quint64 newKey() { return ++lastKey_; }

    using LoadDone = std::function<void(std::optional<LoadedReply> loaded, const QString& why)>;
    using PdfDone = std::function<void(std::optional<QByteArray> pdf, const QString& why)>;
    // A drawn page, with what it leaves out.
    using PageDone = std::function<void(std::optional<QByteArray> pdf, const QString& why,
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
    struct Job {
        Kind kind;
        QByteArray payload;
        quint64 key = 0;  // the drawing it needs, 0 for none
        QString task;     // "reading site.dxf", said when it fails
        std::function<void(Kind kind, const QByteArray& payload, const QString& why)> done;
    };

    void submit(Job job);
    static std::function<void(Kind, const QByteArray&, const QString&)> pageAnswer(
        const QString& task, PageDone done);
    static std::function<void(Kind, const QByteArray&, const QString&)> pdfAnswer(
        const QString& task, PdfDone done);
    void dispatch();
    Worker* freeWorkerFor(quint64 key);
    void workerFinished(Worker* worker);
    void workerDied(Worker* worker);
    std::unique_ptr<Worker> spawn();
    QString memoryText() const;

    QString program_;
    RenderLimits limits_;
    int size_;
    bool stopped_ = false;
    quint64 lastKey_ = 0;
    quint32 lastJob_ = 0;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::deque<Job> waiting_;

    friend class Worker;
};

// Where the host finds its renderer: ORVANTA_RENDERER when set, else beside the host's own
// executable, else in the libexec folder of its installation.
QString rendererProgram(const QString& hostDirectory);

}  // namespace orvanta::jobs
