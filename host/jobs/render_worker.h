// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <utility>

#include "jobs/render_protocol.h"
#include "model/drawing.h"

namespace orvanta::jobs {

// The renderer's side of its socket: reads a drawing, draws a page, binds a set, one job at a
// time, in the order they come. The drawings it read stay for the pages that follow, the least
// recently used dropped first once the process holds more than cacheBytes.
class RenderWorker {
public:
    RenderWorker(int socket, qint64 cacheBytes, int cpuSecondsPerJob);
    // Serves jobs until the host closes the socket: the process's exit status.
    int run();
    // Called with the folder of the first drawing this renderer reads, before it reads it (empty
    // where its first job reads no drawing): a renderer started for no folder confines its
    // reading to that one then.
    void setBeforeFirstDrawing(std::function<void(const QStringList& folders)> before)
    {
        beforeFirstDrawing_ = std::move(before);
    }

private:
    bool readExactly(char* into, qint64 size);
    bool send(Kind kind, quint32 job, const QByteArray& payload);
    void serve(const FrameHeader& header, const QByteArray& payload);
    void load(quint32 job, const LoadRequest& request);
    void draw(quint32 job, const DrawRequest& request);
    void bind(quint32 job, const BindRequest& request);
    void refuse(quint32 job, const QString& why);
    // The drawing of the document: kept, or read again while its file is unchanged; null with
    // the reason.
    std::shared_ptr<const Drawing> drawingOf(const DocumentRef& document, QString* why);
    void keep(quint64 key, std::shared_ptr<const Drawing> drawing);
    void trimCache();
    // The drawing at path is about to be read.
    // The first drawing's folders bind what it reads: those the request names, else its own.
    void aboutToRead(const QString& path, const QStringList& readable = {});
    // From here on the job may use this much more processor time.
    void startCpuBudget();

    int socket_;
    qint64 cacheBytes_;
    int cpuSecondsPerJob_;
    std::list<std::pair<quint64, std::shared_ptr<const Drawing>>> drawings_;  // most recent first
    std::function<void(const QStringList& folders)> beforeFirstDrawing_;
};

// The status of a file as a renderer saw it; nullopt with the reason when it cannot be seen.
std::optional<FileStamp> stampOf(const QString& path, QString* why);

}  // namespace orvanta::jobs
