// SPDX-License-Identifier: Apache-2.0
// orvanta-host: a headless stand-in for the Orvanta drawing application. It owns the name
// Orvanta.Application on the session bus, loads drawing files, keeps them open until they are
// closed, and prints their sheets to CUPS printers or to PDF files.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <tuple>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "bus/bus_object.h"
#include "bus/direct_server.h"
#include "bus/trace_log.h"
#include "destinations/print_service.h"
#include "jobs/render_pool.h"
#include "session/host_session.h"

using namespace orvanta;

namespace {

constexpr int kDefaultDateCode = 2004100;
constexpr int kDefaultIdleSeconds = 60;
// Conversions of DWG drawings kept beyond those open documents read.
constexpr qint64 kDwgCacheBytes = qint64(2) << 30;
constexpr int kBusCheckMs = 500;
// Asked to end, the host is gone within 2 s: what its PDF sets need to be bound may take this
// long, and a printer that has not returned by then is left behind.
constexpr int kBindOnEndMs = 1200;
constexpr int kPrintersOnEndMs = 300;

// A size in MiB, written as MiB or with a unit: 512M, 2G, 2048.
std::optional<qint64> mebibytes(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,9})\\s*([MmGg]?)i?[Bb]?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const qint64 number = match.captured(1).toLongLong();
    return match.captured(2).compare(QLatin1String("g"), Qt::CaseInsensitive) == 0 ? number * 1024
                                                                                   : number;
}

// The option's value, else the environment variable's, else the fallback.
QString setting(const QCommandLineParser& parser, QLatin1StringView option, const char* variable,
                const QString& fallback)
{
    if (parser.isSet(option)) {
        return parser.value(option);
    }
    if (qEnvironmentVariableIsSet(variable)) {
        return qEnvironmentVariable(variable);
    }
    return fallback;
}

// Whether a caller is one on the bus rather than one connected directly: bus names of
// callers are unique names, which begin with a colon.
bool isBusCaller(const QString& caller)
{
    return caller.startsWith(u':');
}

// Whether a caller that opened one of the documents still open is still there: the documents
// of callers that have left keep nobody waiting.
bool hasCallerPresent(const QDBusConnection& bus, const DirectServer& direct,
                      const HostSession& session)
{
    // A caller waiting for a long call (a drawing converted, a page drawn) may have nothing open.
    if (session.anyCallInProgress()) {
        return true;
    }
    const QSet<QString> openers = session.openers();
    return std::any_of(openers.begin(), openers.end(), [&](const QString& opener) {
        return isBusCaller(opener) ? bus.interface()->isServiceRegistered(opener).value()
                                   : direct.isConnected(opener);
    });
}

// SIGTERM and SIGINT become a byte on a pipe that the event loop reads, so that the host ends
// through its ordinary end, binding what it holds, rather than in the middle of a call.
class StopSignals {
public:
    StopSignals()
    {
        if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        writeEnd_ = fds_[1];
        struct sigaction action {};
        action.sa_handler = [](int) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t ignored = ::write(writeEnd_, &byte, 1);
        };
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
    }
    int readEnd() const { return fds_[0]; }

private:
    int fds_[2] = {-1, -1};
    static inline volatile int writeEnd_ = -1;
};

int fail(const QString& why)
{
    std::fprintf(stderr, "orvanta-host: %s\n", qUtf8Printable(why));
    return 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    const StopSignals stopSignals;
    // The caller's console may be a pipe whose reader goes away: a warning written there must
    // never end the host.
    ::signal(SIGPIPE, SIG_IGN);
    // Every open document may hold a file; a long run keeps thousands open.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // The host has no windows: cairo draws its pages.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-host"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLSET_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A stand-in for the Orvanta drawing application. It owns the name Orvanta.Application on\n"
        "the session bus, loads drawing files, keeps them open until QuitDoc closes them, and\n"
        "prints sheets to a CUPS printer or to its own printers: PDF writes NNNN-TITLE-SHEET.pdf\n"
        "into its folder, one file a page; PDF Set writes TITLE.pdf, one file a drawing, when\n"
        "the drawing is closed.\n"
        "\n"
        "Formats, told by content whatever the file's extension: Orvanta JSON drawings; DXF\n"
        "drawings, ASCII or binary (each paper-space layout a sheet, else model space); PDF\n"
        "drawing sets (one sheet per page); SVG sheets, also gzip-compressed. Drawings are read\n"
        "and pages drawn in renderer processes under the limits below."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("date-code"),
         QStringLiteral(
             "Build date code that DateCode returns [ORVANTA_DATE_CODE; default 2004100]."),
         QStringLiteral("N")},
        {QStringLiteral("pdf-dir"),
         QStringLiteral(
             "Folder the PDF printer writes to [ORVANTA_PDF_DIR; default Documents/Orvanta]."),
         QStringLiteral("DIR")},
        {QStringLiteral("trace"),
         QStringLiteral("Append one JSON line per call received to FILE [ORVANTA_TRACE]."),
         QStringLiteral("FILE")},
        {QStringLiteral("exit-when-idle"),
         QStringLiteral(
             "Exit once no call came for a while and no caller that opened a document is still on "
             "the bus (used when started in the background).")},
        {QStringLiteral("render-memory"),
         QStringLiteral("Memory one renderer process may use, in MiB or with a unit (512M, 2G) "
                        "[ORVANTA_RENDER_MEMORY; default 2G]."),
         QStringLiteral("SIZE")},
        {QStringLiteral("render-timeout"),
         QStringLiteral("Seconds one drawing may take to read or one page to draw "
                        "[ORVANTA_RENDER_TIMEOUT; default 120]."),
         QStringLiteral("SECONDS")},
        {QStringLiteral("render-cpu"),
         QStringLiteral("Seconds of processor time one drawing or page may take "
                        "[ORVANTA_RENDER_CPU; default 120]."),
         QStringLiteral("SECONDS")},
        {QStringLiteral("idle-timeout"),
         QStringLiteral(
             "How long --exit-when-idle waits, in seconds [ORVANTA_IDLE_TIMEOUT; default 60]."),
         QStringLiteral("SECONDS")},
    });
    parser.process(app);

    bool dateCodeOk = false;
    const int dateCode = setting(parser, QLatin1StringView("date-code"), "ORVANTA_DATE_CODE",
                                 QString::number(kDefaultDateCode))
                             .toInt(&dateCodeOk);
    if (!dateCodeOk) {
        return fail(QStringLiteral("the date code must be a whole number"));
    }
    bool idleOk = false;
    const int idleSeconds = setting(parser, QLatin1StringView("idle-timeout"),
                                    "ORVANTA_IDLE_TIMEOUT", QString::number(kDefaultIdleSeconds))
                                .toInt(&idleOk);
    if (!idleOk || idleSeconds < 1 || idleSeconds > 24 * 60 * 60) {
        return fail(
            QStringLiteral("the idle time-out must be a whole number of seconds from 1 to 86400"));
    }
    jobs::RenderLimits limits;
    const std::optional<qint64> memory = mebibytes(setting(
        parser, QLatin1StringView("render-memory"), "ORVANTA_RENDER_MEMORY", QStringLiteral("2G")));
    if (!memory || *memory < 64 || *memory > 1024 * 1024) {
        return fail(QStringLiteral("the renderers' memory must be from 64M to 1024G"));
    }
    limits.memoryMiB = *memory;
    for (auto [option, variable, value] :
         {std::tuple{"render-timeout", "ORVANTA_RENDER_TIMEOUT", &limits.timeoutSeconds},
          std::tuple{"render-cpu", "ORVANTA_RENDER_CPU", &limits.cpuSeconds}}) {
        bool ok = false;
        *value = setting(parser, QLatin1StringView(option), variable, QString::number(*value))
                     .toInt(&ok);
        if (!ok || *value < 1 || *value > 24 * 60 * 60) {
            return fail(QStringLiteral("--%1 must be a whole number of seconds from 1 to 86400")
                            .arg(QLatin1String(option)));
        }
    }
    const QString defaultPdfDir =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(QStringLiteral("Orvanta"));
    const QString pdfDir =
        setting(parser, QLatin1StringView("pdf-dir"), "ORVANTA_PDF_DIR", defaultPdfDir);
    TraceLog trace(setting(parser, QLatin1StringView("trace"), "ORVANTA_TRACE", QString()));
    if (parser.isSet(QStringLiteral("trace")) || qEnvironmentVariableIsSet("ORVANTA_TRACE")) {
        if (!trace.isOpen()) {
            return fail(QStringLiteral("cannot open the trace file: ") + trace.errorString());
        }
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return fail(QStringLiteral("no session bus: ") + bus.lastError().message());
    }

    HostSession session;
    PrintService printer(pdfDir);
    // Every drawing is read and every page drawn in these processes, never in this one.
    jobs::RenderPool renderers(jobs::rendererProgram(QCoreApplication::applicationDirPath()),
                               limits, std::max(2, QThread::idealThreadCount()));
    // DWG drawings are converted to DXF by a separate program, under limits like a renderer's.
    DwgConverterSetup conversion;
    conversion.node = DwgConverter::findNode();
    conversion.folder = DwgConverter::converterFolder(QCoreApplication::applicationDirPath());
    conversion.limits.cpuSeconds = limits.cpuSeconds;
    conversion.limits.timeoutSeconds = limits.timeoutSeconds;
    DwgConverter dwg(
        conversion,
        DwgCache(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                     .filePath(QStringLiteral("orvanta-host/dwg")),
                 kDwgCacheBytes));
    HostBusObject object(dateCode, session, renderers, dwg, printer, trace);
    if (!bus.registerVirtualObject(orvanta::kApplicationPath, &object) ||
        !bus.registerVirtualObject(orvanta::kDocumentsPath, &object, QDBusConnection::SubPath)) {
        return fail(QStringLiteral("cannot register the automation objects"));
    }
    const DirectServer direct(object);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claimed =
        bus.interface()->registerService(orvanta::kServiceName,
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!claimed.isValid() || claimed.value() != QDBusConnectionInterface::ServiceRegistered) {
        return fail(
            QStringLiteral("%1 is already owned on the session bus").arg(orvanta::kServiceName));
    }

    // A host whose bus is gone can never be reached again, whatever it still holds open. That
    // is how every private bus of a headless run ends, so it is an ordinary end, said nowhere.
    QTimer busCheck;
    QObject::connect(&busCheck, &QTimer::timeout, &app, [&bus] {
        if (!bus.isConnected()) {
            QCoreApplication::quit();
        }
    });
    busCheck.start(kBusCheckMs);

    QTimer idle;
    if (parser.isSet(QStringLiteral("exit-when-idle"))) {
        idle.setInterval(idleSeconds * 1000);
        QObject::connect(&idle, &QTimer::timeout, &app, [&] {
            if (!hasCallerPresent(bus, direct, session)) {
                QCoreApplication::quit();
            }
        });
        QObject::connect(&object, &HostBusObject::callHandled, &idle, qOverload<>(&QTimer::start));
        idle.start();
    }
    // A caller that leaves the bus (or ends its direct connection) will close nothing more: its
    // documents are closed and their PDF sets bound, once what it asked for is done.
    QDBusServiceWatcher callers(QString(), bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&object, &HostBusObject::callerArrived, &callers, [&](const QString& caller) {
        if (!isBusCaller(caller)) {
            return;
        }
        callers.addWatchedService(caller);
        // It may have left before the watch began: the bus is asked once, without waiting.
        auto* asked = new QDBusPendingCallWatcher(
            bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), caller), &callers);
        QObject::connect(asked, &QDBusPendingCallWatcher::finished, &callers,
                         [&object, &callers, caller](QDBusPendingCallWatcher* answer) {
                             const QDBusPendingReply<bool> owned = *answer;
                             if (owned.isValid() && !owned.value()) {
                                 callers.removeWatchedService(caller);
                                 object.callerLeft(caller);
                             }
                             answer->deleteLater();
                         });
    });
    QObject::connect(&callers, &QDBusServiceWatcher::serviceUnregistered, &app,
                     [&](const QString& caller) {
                         callers.removeWatchedService(caller);
                         object.callerLeft(caller);
                     });

    // Asked to end, the host ends as it does by itself: what is pending is written first.
    QSocketNotifier stopRequested(stopSignals.readEnd(), QSocketNotifier::Read);
    QObject::connect(&stopRequested, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    const int status = QCoreApplication::exec();
    // The PDF sets still open are bound, as far as the time allows; a set that is not written
    // by then leaves nothing behind, for its pages wait in unnamed files.
    QEventLoop binding;
    QTimer::singleShot(kBindOnEndMs, &binding, &QEventLoop::quit);
    bool bound = false;
    object.closeEverySet([&] {
        bound = true;
        binding.quit();
    });
    if (!bound) {
        binding.exec();
    }
    renderers.stop();
    if (!object.waitForPrinters(kPrintersOnEndMs)) {
        // A print system that does not answer keeps no host alive.
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}
