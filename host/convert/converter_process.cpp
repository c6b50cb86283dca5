// SPDX-License-Identifier: Apache-2.0
#include "converter_process.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <csignal>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace orvanta {
namespace {

// How long a converter with nothing to do is kept for the next drawing.
constexpr int kIdleMs = 30000;
// An answer is a short line; more than this without one is not an answer.
constexpr qsizetype kLongestAnswer = 4096;
constexpr int kMostReasonCharacters = 300;

// Words from the converter on one line, shortened.
QString oneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control) {
            c = QLatin1Char(' ');
        }
    }
    return line.left(kMostReasonCharacters).trimmed();
}

// The converter's reason for ending, from its last line that gives one; else what it wrote.
QString reasonFrom(const QByteArray& errorOutput)
{
    const QStringList lines = QString::fromUtf8(errorOutput.right(64 * 1024))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString reason = lines.isEmpty() ? QString() : lines.first();
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("orvanta-dwg: "))) {
            reason = line.mid(13);
        }
    }
    return oneLine(reason);
}

// Processor time a process has used, in seconds, from its /proc entry; 0 where it cannot be read.
double cpuSecondsUsed(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // The fields after the command's name, which may hold spaces and parentheses itself:
    // utime and stime are the 14th and 15th fields of the line, 12th and 13th after it.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace

ConverterProcess::ConverterProcess(const QString& node, const QString& entryPoint,
                                   ConverterLimits limits, QObject* parent)
    : QObject(parent), limits_(limits)
{
    process_.setProgram(node);
    process_.setArguments(
        {QStringLiteral("--liftoff-only"), entryPoint, QStringLiteral("--serve")});
    const rlim_t dataBytes = static_cast<rlim_t>(limits.dataBytes);
    const rlim_t outputBytes = static_cast<rlim_t>(limits.outputBytes);
    const rlim_t cpuSeconds = static_cast<rlim_t>(limits.cpuSeconds);
    process_.setChildProcessModifier([dataBytes, outputBytes, cpuSeconds] {
        // A group of its own, ended whole on time-out; gone with the host.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // An address-space limit cannot bound it: V8 reserves some 10 GiB for any WebAssembly
        // memory.
        const rlimit data{dataBytes, dataBytes};
        ::setrlimit(RLIMIT_DATA, &data);
        const rlimit output{outputBytes + 1, outputBytes + 1};
        ::setrlimit(RLIMIT_FSIZE, &output);
        const rlimit core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        // The soft limit is moved on for each drawing; the hard one must stay above it.
        const rlimit cpu{cpuSeconds, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CPU, &cpu);
    });
    connect(&process_, &QProcess::readyReadStandardOutput, this, [this] { answered(); });
    connect(&process_, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) {
                exited(exitCode, status == QProcess::CrashExit);
            });
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            exited(-1, true);
        }
    });
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        endGroup();
    });
    idle_.setSingleShot(true);
    idle_.setInterval(kIdleMs);
    // At the end of its input it ends by itself.
    connect(&idle_, &QTimer::timeout, this, [this] { process_.closeWriteChannel(); });
    process_.start();
}

ConverterProcess::~ConverterProcess()
{
    process_.disconnect(this);
    endGroup();
    process_.waitForFinished(1000);
}

void ConverterProcess::endGroup()
{
    if (process_.processId() > 0) {
        ::kill(-static_cast<pid_t>(process_.processId()), SIGKILL);
    }
}

void ConverterProcess::giveCpuTime()
{
    const qint64 pid = process_.processId();
    if (pid <= 0) {
        return;  // not started yet: its first drawing has the limit it starts with
    }
    const rlimit cpu{static_cast<rlim_t>(std::ceil(cpuSecondsUsed(pid))) +
                         static_cast<rlim_t>(limits_.cpuSeconds),
                     RLIM_INFINITY};
    ::prlimit(static_cast<pid_t>(pid), RLIMIT_CPU, &cpu, nullptr);
}

void ConverterProcess::convert(const QString& dwgPath, const struct stat& dwg,
                               const QString& output, Done done)
{
    done_ = std::move(done);
    output_ = output;
    timedOut_ = false;
    idle_.stop();
    giveCpuTime();
    // Paths as hex of their bytes, so that any name passes on one line.
    process_.write(QFile::encodeName(dwgPath).toHex() + ' ' + QFile::encodeName(output).toHex() +
                   ' ' + QByteArray::number(quint64(dwg.st_dev)) + ' ' +
                   QByteArray::number(quint64(dwg.st_ino)) + '\n');
    deadline_.start(limits_.timeoutSeconds * 1000);
}

void ConverterProcess::answered()
{
    answers_ += process_.readAllStandardOutput();
    const qsizetype end = answers_.indexOf('\n');
    if (end < 0) {
        if (answers_.size() > kLongestAnswer) {
            endGroup();  // what it says is no answer: it is ended, and its drawing refused
        }
        return;
    }
    const QByteArray answer = answers_.left(end);
    answers_.remove(0, end + 1);
    if (!done_) {
        endGroup();  // an answer to nothing asked
        return;
    }
    deadline_.stop();
    if (answer == "ok") {
        const qint64 written = QFileInfo(output_).size();
        if (written > limits_.outputBytes) {
            const ConversionFault fault{ConversionFaultKind::TooLarge,
                                        QStringLiteral("the drawing converts to more than %1 MiB "
                                                       "of DXF, more than the host reads")
                                            .arg(limits_.outputBytes >> 20)};
            finishWith(&fault);
        } else if (written == 0) {
            // Said done and wrote nothing: nothing is kept, and the converter is not trusted
            // with more.
            const ConversionFault fault{ConversionFaultKind::Crashed,
                                        QStringLiteral("the DWG converter wrote no drawing")};
            finishWith(&fault);
            endGroup();
            return;
        } else {
            finishWith(nullptr);
        }
    } else if (answer.startsWith("refused ")) {
        const ConversionFault fault{ConversionFaultKind::Refused,
                                    oneLine(QString::fromUtf8(answer.mid(8)))};
        finishWith(&fault);
    } else {
        endGroup();
        return;
    }
    idle_.start();
    emit freed();
}

void ConverterProcess::exited(int exitCode, bool crashed)
{
    if (ended_) {
        return;
    }
    ended_ = true;
    deadline_.stop();
    idle_.stop();
    if (done_) {
        const QString said = reasonFrom(process_.readAllStandardError());
        const QString besides = said.isEmpty() ? QString() : QStringLiteral(": ") + said;
        ConversionFault fault;
        if (timedOut_) {
            fault = {ConversionFaultKind::TimedOut,
                     QStringLiteral("the DWG was not converted within %1 s")
                         .arg(limits_.timeoutSeconds)};
        } else if (process_.error() == QProcess::FailedToStart) {
            fault = {ConversionFaultKind::NoNode,
                     QStringLiteral("reading DWG needs the package nodejs (%1 cannot be started)")
                         .arg(process_.program())};
        } else if (crashed && exitCode == SIGXFSZ) {
            fault = {ConversionFaultKind::TooLarge,
                     QStringLiteral("the drawing converts to more than %1 MiB of DXF, more than "
                                    "the host reads")
                         .arg(limits_.outputBytes >> 20)};
        } else if (crashed && exitCode == SIGXCPU) {
            fault = {ConversionFaultKind::OutOfCpuTime,
                     QStringLiteral("converting the DWG took more than %1 s of processor time")
                         .arg(limits_.cpuSeconds)};
        } else if (crashed) {
            fault = {ConversionFaultKind::Crashed,
                     QStringLiteral("the DWG converter ran out of memory or crashed (signal %1)%2")
                         .arg(exitCode)
                         .arg(besides)};
        } else if (exitCode == 1 && !said.isEmpty()) {
            fault = {ConversionFaultKind::Refused, said};
        } else {
            fault = {ConversionFaultKind::Crashed,
                     QStringLiteral("the DWG converter ended (exit status %1)%2")
                         .arg(exitCode)
                         .arg(besides)};
        }
        finishWith(&fault);
    }
    emit ended();
}

void ConverterProcess::finishWith(const ConversionFault* fault)
{
    const Done done = std::move(done_);
    done_ = nullptr;
    done(fault);
}

}  // namespace orvanta
