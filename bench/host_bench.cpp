// The real client and orvanta-host printing to PDF. Run it on a session bus, for example
//   ./scripts/with-test-services.sh build/release/bin/host_bench
// HostPrinting measures the host's own printing of the same sheet in this process;
// RoundTrips is the whole run per sheet; the difference is what the bus and the engine cost.
#include <benchmark/benchmark.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "drawing.h"
#include "host_launcher.h"
#include "print_run.h"
#include "print_service.h"
#include "recording_run_services.h"

namespace {

using namespace quillset;

const QString kDrawing = QStringLiteral(QUILLSET_EXAMPLES_DIR "/mounting-bracket.DRW");

class NullProgress : public ProgressSink {
public:
    void setStatusText(const std::string&) override {}
    void setItemText(const std::string&) override {}
    void setProgressValue(float) override {}
};

void BM_HostPrinting(benchmark::State& state)
{
    QTemporaryDir dir;
    orvanta::PrintService printer(dir.path());
    QString why;
    printer.setActivePrinter(orvanta::PrintService::kPdfPrinter, &why);
    const orvanta::Sheet sheet = orvanta::loadDrawing(kDrawing).drawing->sheets.front();
    for (auto _ : state) {
        printer.printSheet(sheet, "mounting-bracket.DRW", {1, 1, 0.0}, &why);
    }
    state.counters["per_sheet"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HostPrinting)->Unit(benchmark::kMillisecond);

struct RunningHost {
    QTemporaryDir dir;
    QProcess process;

    RunningHost()
    {
        process.start(ORVANTA_HOST_PATH, {"--pdf-dir", dir.filePath("pdf")});
        process.waitForStarted();
        auto* bus = QDBusConnection::sessionBus().interface();
        while (!bus->isServiceRegistered("Orvanta.Application")) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    ~RunningHost()
    {
        process.kill();
        process.waitForFinished();
    }
    long residentKiB() const
    {
        QFile status(QString("/proc/%1/status").arg(process.processId()));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                return line.mid(6).trimmed().split(' ').front().toLong();
            }
        }
        return 0;
    }
};

void BM_RoundTrips(benchmark::State& state)
{
    constexpr int kFiles = 200;
    RunningHost host;
    fakes::VectorPrintList list;
    list.entries.assign(kFiles, kDrawing.toStdString());
    NullProgress progress;
    fakes::FixedCategorySettings settings;
    settings.printers.fill("PDF");
    fakes::RecordingMessages messages;
    for (auto _ : state) {
        RunPrintJob({list, progress, settings, messages, automation::obtainHost});
    }
    state.counters["per_sheet"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFiles,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoundTrips)->Unit(benchmark::kMillisecond)->Iterations(3);

// The host's memory after opening and closing documents, twice as many the second time.
void BM_HostMemory(benchmark::State& state)
{
    RunningHost host;
    const auto app = automation::obtainHost();
    auto openAndClose = [&](int count) {
        for (int i = 0; i < count; ++i) {
            std::int32_t loadErrors = 0;
            auto doc = app->OpenDocSilent(kDrawing.toStdString(), 3, loadErrors);
            app->QuitDoc(doc->GetTitle());
        }
    };
    for (auto _ : state) {
        openAndClose(1000);
        state.counters["rss_kib_after_1000"] = static_cast<double>(host.residentKiB());
        openAndClose(1000);
        state.counters["rss_kib_after_2000"] = static_cast<double>(host.residentKiB());
    }
}
BENCHMARK(BM_HostMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
