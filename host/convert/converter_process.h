// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

#include <sys/stat.h>

#include "convert/conversion_fault.h"

namespace orvanta {

// One orvanta-dwg that converts drawing after drawing (`--serve`), so that a batch pays for
// starting node and loading the package once. It is a process group of its own, gone with the
// host, under RLIMIT_DATA and RLIMIT_FSIZE; each conversion gets its own processor time (the
// soft RLIMIT_CPU moved on by what it used so far) and its own wall-clock deadline, past which
// the whole group is killed. After a fault, or a while with nothing to do, it ends.
class ConverterProcess : public QObject {
    Q_OBJECT

public:
    // Null when the drawing was converted; else why not.
    using Done = std::function<void(const ConversionFault* fault)>;

    ConverterProcess(const QString& node, const QString& entryPoint, ConverterLimits limits,
                     QObject* parent = nullptr);
    ~ConverterProcess() override;

    bool isFree() const { return !done_ && !ended_; }
    // Converts the DWG at dwgPath, which must still be the file of this status, into output,
    // a file that exists; done is called once, never inside this call.
    void convert(const QString& dwgPath, const struct stat& dwg, const QString& output, Done done);

signals:
    // Free for another drawing.
    void freed();
    // The process is gone: its owner lets this object go.
    void ended();

private:
    void answered();
    void exited(int exitCode, bool crashed);
    void finishWith(const ConversionFault* fault);
    void giveCpuTime();
    void endGroup();

    QProcess process_;
    ConverterLimits limits_;
    QTimer deadline_;
    QTimer idle_;
    QByteArray answers_;  // what it said, up to its next whole line
    QString output_;
    Done done_;
    bool timedOut_ = false;
    bool ended_ = false;
};

}  // namespace orvanta
