// SPDX-License-Identifier: Apache-2.0
#include "dwg_converter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system_error.h"

namespace orvanta {
namespace {

const QString kEntryPoint = QStringLiteral("orvanta-dwg.mjs");
const QString kPackage = QStringLiteral("node_modules/@mlightcad/libredwg-web/package.json");
constexpr int kMostReasonCharacters = 300;

// The converter's reason, from its last line that gives one; else what it wrote, shortened.
QString reasonFrom(const QByteArray& errorOutput)
{
    const QString text = QString::fromUtf8(errorOutput.right(64 * 1024));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString reason;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("orvanta-dwg: "))) {
            reason = line.mid(13);
        }
    }
    if (reason.isEmpty() && !lines.isEmpty()) {
        reason = lines.first();
    }
    for (QChar& c : reason) {
        if (c.category() == QChar::Other_Control) {
            c = QLatin1Char(' ');
        }
    }
    return reason.left(kMostReasonCharacters).trimmed();
}

void setLimit(int resource, rlim_t value)
{
    const rlimit limit{value, value};
    ::setrlimit(resource, &limit);
}

}  // namespace

struct DwgConverter::Running {
    QString place;
    QProcess process;
    QTemporaryFile output;
    QTimer deadline;
    bool timedOut = false;
};

DwgConverter::DwgConverter(DwgConverterSetup setup, DwgCache cache, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), cache_(std::move(cache))
{}

DwgConverter::~DwgConverter()
{
    for (const std::unique_ptr<Running>& running : running_) {
        running->process.disconnect(this);
        if (running->process.processId() > 0) {
            ::kill(-static_cast<pid_t>(running->process.processId()), SIGKILL);
        }
        running->process.waitForFinished(1000);
    }
}

QString DwgConverter::findNode()
{
    for (const QString& name : {QStringLiteral("node"), QStringLiteral("nodejs")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) {
            return found;
        }
    }
    return {};
}

QString DwgConverter::converterFolder(const QString& hostDirectory)
{
    const QString named = qEnvironmentVariable("ORVANTA_DWG_CONVERTER");
    if (!named.isEmpty()) {
        return named;
    }
    const QDir host(hostDirectory);
    const QString beside = host.filePath(QStringLiteral("orvanta-dwg"));
    if (QFileInfo::exists(QDir(beside).filePath(kEntryPoint))) {
        return beside;
    }
    return QDir::cleanPath(host.filePath(QStringLiteral("../libexec/quillset/orvanta-dwg")));
}

std::optional<ConversionFault> DwgConverter::checkInstalled() const
{
    if (setup_.node.isEmpty()) {
        return ConversionFault{ConversionFaultKind::NoNode,
                               QStringLiteral("reading DWG needs the package nodejs")};
    }
    const QDir folder(setup_.folder);
    if (!QFileInfo::exists(folder.filePath(kEntryPoint)) ||
        !QFileInfo::exists(folder.filePath(kPackage))) {
        return ConversionFault{
            ConversionFaultKind::NoConverter,
            QStringLiteral("reading DWG needs the converter orvanta-dwg and its npm package "
                           "@mlightcad/libredwg-web in %1, which are not installed")
                .arg(setup_.folder)};
    }
    return std::nullopt;
}

QByteArray DwgConverter::converterVersion()
{
    if (version_.isEmpty()) {
        // The converter's own code and the lock of its package: a change in either converts
        // again.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const QDir folder(setup_.folder);
        QStringList names = folder.entryList({QStringLiteral("*.mjs")}, QDir::Files, QDir::Name);
        names << QStringLiteral("package-lock.json");
        for (const QString& name : names) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly)) {
                hash.addData(name.toUtf8());
                hash.addData(&file);
            }
        }
        version_ = hash.result();
    }
    return version_;
}

void DwgConverter::convert(const QString& path, Done done)
{
    const auto refuse = [this, done](const ConversionFault& fault) {
        QTimer::singleShot(0, this, [done, fault] { done(std::nullopt, fault); });
    };
    if (const std::optional<ConversionFault> missing = checkInstalled()) {
        return refuse(*missing);
    }
    // Opened once, without blocking, and handed to the converter as its input: the file whose
    // identity names the conversion is the one converted, whatever its name holds by then.
    auto dwg = std::make_shared<UniqueFd>(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!dwg->isOpen() || ::fstat(dwg->get(), &status) != 0) {
        return refuse({ConversionFaultKind::Refused,
                       errno == ENOENT
                           ? QStringLiteral("no such file")
                           : QStringLiteral("unreadable: %1").arg(systemErrorText(errno))});
    }
    if (!S_ISREG(status.st_mode)) {
        return refuse({ConversionFaultKind::Refused, QStringLiteral("not a regular file")});
    }
    const QString place = cache_.placeFor(status, converterVersion());
    if (cache_.has(place)) {
        QTimer::singleShot(0, this, [done, dxf = place] { done(dxf, {}); });
        return;
    }
    std::vector<Done>& callers = asked_[place];
    callers.push_back(std::move(done));
    if (callers.size() == 1) {
        waiting_.push_back({std::move(dwg), place});
        QTimer::singleShot(0, this, [this] { startWaiting(); });
    }
}

void DwgConverter::startWaiting()
{
    while (!waiting_.empty() && running_.size() < static_cast<std::size_t>(setup_.atOnce)) {
        const Waiting next = waiting_.front();
        waiting_.pop_front();
        start(next);
    }
}

void DwgConverter::start(const Waiting& next)
{
    QString why;
    if (!cache_.prepare(&why)) {
        return finish(next.place, std::nullopt,
                      {ConversionFaultKind::CannotKeep,
                       QStringLiteral("the converted drawing cannot be kept: ") + why});
    }
    auto running = std::make_unique<Running>();
    running->place = next.place;
    running->output.setFileTemplate(QDir(cache_.folder()).filePath(DwgCache::partTemplate()));
    if (!running->output.open()) {
        return finish(next.place, std::nullopt,
                      {ConversionFaultKind::CannotKeep,
                       QStringLiteral("the converted drawing cannot be kept: ") +
                           running->output.errorString()});
    }
    running->output.close();

    QProcess& process = running->process;
    process.setProgram(setup_.node);
    process.setArguments({QStringLiteral("--liftoff-only"),
                          QDir(setup_.folder).filePath(kEntryPoint), QStringLiteral("-")});
    // The drawing is its standard input, put in place of this in the child.
    process.setStandardInputFile(QProcess::nullDevice());
    const int input = next.dwg->get();
    process.setStandardOutputFile(running->output.fileName(), QIODevice::Truncate);
    const rlim_t dataBytes = static_cast<rlim_t>(setup_.dataBytes);
    const rlim_t outputBytes = static_cast<rlim_t>(setup_.outputBytes);
    const rlim_t cpuSeconds = static_cast<rlim_t>(setup_.cpuSeconds);
    process.setChildProcessModifier([input, dataBytes, outputBytes, cpuSeconds] {
        ::dup2(input, STDIN_FILENO);
        ::lseek(STDIN_FILENO, 0, SEEK_SET);
        // A group of its own, ended whole on time-out; gone with the host.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Address space cannot bound it: V8 reserves some 10 GiB for any WebAssembly memory.
        setLimit(RLIMIT_DATA, dataBytes);
        setLimit(RLIMIT_FSIZE, outputBytes + 1);
        setLimit(RLIMIT_CPU, cpuSeconds);
        setLimit(RLIMIT_CORE, 0);
    });
    Running* const started = running.get();
    connect(&process, &QProcess::finished, this,
            [this, started](int exitCode, QProcess::ExitStatus status) {
                finished(started, exitCode, status == QProcess::CrashExit);
            });
    connect(&process, &QProcess::errorOccurred, this,
            [this, started](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart) {
                    finished(started, -1, true);
                }
            });
    running->deadline.setSingleShot(true);
    running->deadline.setInterval(setup_.timeoutSeconds * 1000);
    connect(&running->deadline, &QTimer::timeout, this, [started] {
        started->timedOut = true;
        if (started->process.processId() > 0) {
            ::kill(-static_cast<pid_t>(started->process.processId()), SIGKILL);
        }
    });
    running_.push_back(std::move(running));
    process.start();
    started->deadline.start();
}

void DwgConverter::finished(Running* running, int exitCode, bool crashed)
{
    running->deadline.stop();
    const QString place = running->place;
    const QString partName = running->output.fileName();
    const qint64 written = QFileInfo(partName).size();
    std::optional<QString> dxf;
    ConversionFault fault;
    if (running->timedOut) {
        fault = {
            ConversionFaultKind::TimedOut,
            QStringLiteral("the DWG was not converted within %1 s").arg(setup_.timeoutSeconds)};
    } else if (exitCode == -1 && crashed && running->process.error() == QProcess::FailedToStart) {
        fault = {ConversionFaultKind::NoNode,
                 QStringLiteral("reading DWG needs the package nodejs (%1 cannot be started)")
                     .arg(setup_.node)};
    } else if ((crashed && exitCode == SIGXFSZ) || written > setup_.outputBytes) {
        fault = {ConversionFaultKind::TooLarge,
                 QStringLiteral("the drawing converts to more than %1 MiB of DXF, more than the "
                                "host reads")
                     .arg(setup_.outputBytes >> 20)};
    } else if (crashed && exitCode == SIGXCPU) {
        fault = {ConversionFaultKind::OutOfCpuTime,
                 QStringLiteral("converting the DWG took more than %1 s of processor time")
                     .arg(setup_.cpuSeconds)};
    } else if (crashed) {
        const QString said = reasonFrom(running->process.readAllStandardError());
        fault = {ConversionFaultKind::Crashed,
                 QStringLiteral("the DWG converter ran out of memory or crashed (signal %1)%2")
                     .arg(exitCode)
                     .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said)};
    } else if (exitCode == 1) {
        fault = {ConversionFaultKind::Refused, reasonFrom(running->process.readAllStandardError())};
    } else if (exitCode != 0 || written == 0) {
        const QString said = reasonFrom(running->process.readAllStandardError());
        fault = {ConversionFaultKind::Crashed,
                 QStringLiteral("the DWG converter failed (exit status %1)%2")
                     .arg(exitCode)
                     .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said)};
    } else if (::rename(QFile::encodeName(partName).constData(),
                        QFile::encodeName(place).constData()) != 0) {
        fault = {ConversionFaultKind::CannotKeep,
                 QStringLiteral("the converted drawing cannot be kept: ") + systemErrorText(errno)};
    } else {
        running->output.setAutoRemove(false);
        dxf = place;
    }
    // The process is let go once its signal has returned.
    QTimer::singleShot(0, this, [this, running] {
        std::erase_if(running_, [running](const std::unique_ptr<Running>& each) {
            return each.get() == running;
        });
        startWaiting();
    });
    finish(place, dxf, fault);
    if (dxf) {
        cache_.trim([this, place](const QString& kept) {
            return kept == place || (inUse_ && inUse_(kept));
        });
    }
}

void DwgConverter::finish(const QString& place, const std::optional<QString>& dxf,
                          const ConversionFault& fault)
{
    const auto asked = asked_.find(place);
    if (asked == asked_.end()) {
        return;
    }
    std::vector<Done> callers = std::move(asked->second);
    asked_.erase(asked);
    for (const Done& done : callers) {
        done(dxf, fault);
    }
}

}  // namespace orvanta
