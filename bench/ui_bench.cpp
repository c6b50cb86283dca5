// SPDX-License-Identifier: Apache-2.0
// The main window's lists and a whole submission, the window shown. Run it on a session bus,
// pinned to one core, for example
//   ./scripts/with-test-services.sh taskset -c 1 build/release/bin/ui_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include "automation/host_launcher.h"
#include "engine/print_run.h"
#include "headless/headless_run.h"
#include "platform/printers.h"
#include "ratio_reporter.h"
#include "settings/qsettings_store.h"
#include "support/host_process.h"
#include "support/recording_run_services.h"
#include "ui/directory_list.h"
#include "ui/directory_search_form.h"
#include "ui/drawing_file_list.h"
#include "ui/info_windows.h"
#include "ui/message_box.h"
#include "ui/print_list_box.h"
#include "ui/size_settings_panel.h"

namespace {

using namespace quillset;

constexpr int kManyFiles = 20000;

class SilentMessages : public ui::MessageBox {
public:
    void show(const QString&) override {}
};

// A main window over a temporary settings store, with the given host.
struct Window {
    QTemporaryDir dir;
    QSettingsStore store{dir.filePath("Quillset.conf")};
    SizeSettings settings{store, nullptr};
    SilentMessages messages;
    platform::EmptyRegistry registry;
    platform::QtFileSearch files;
    platform::QtProcessStarter processes;
    platform::SystemDrives drives;
    ui::InfoWindows infoWindows{{registry, files, processes, messages}};
    ui::DirectorySearchForm form{{settings, messages, drives, [] { return QStringList{}; },
                                  automation::obtainHost, infoWindows, [] {}}};
};

const QString& manyDrawingsFolder()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        for (int i = 0; i < kManyFiles; ++i) {
            QFile(dir.filePath(QString("drawing%1.drw").arg(i, 5, 10, QChar('0'))))
                .open(QIODevice::WriteOnly);
        }
        made = true;
    }
    static const QString path = dir.path();
    return path;
}

// Lays the shown lists out and paints them now, as the event loop would before the user sees
// anything, so that what the lists cost to show is measured with them.
void showNow(QWidget& window)
{
    QCoreApplication::sendPostedEvents();
    for (QListWidget* list : window.findChildren<QListWidget*>()) {
        list->doItemsLayout();
    }
    window.repaint();
}

// The baseline: reading the folder's drawing names with Qt, nothing shown.
void BM_EntryList(benchmark::State& state)
{
    const QString folder = manyDrawingsFolder();
    for (auto _ : state) {
        const QStringList names =
            QDir(folder).entryList({QStringLiteral("*.orvdrw"), QStringLiteral("*.drw")},
                                   QDir::Files, QDir::Name | QDir::IgnoreCase);
        benchmark::DoNotOptimize(names.size());
    }
}
BENCHMARK(BM_EntryList)->Unit(benchmark::kMillisecond);

// Opening the folder in the shown window: the folder list, the file list, laid out and painted.
void BM_ListFolderShown(benchmark::State& state)
{
    const QString folder = manyDrawingsFolder();
    Window window;
    window.form.show();
    auto* folders = window.form.findChild<ui::DirectoryList*>("DirList");
    for (auto _ : state) {
        state.PauseTiming();
        folders->setPath(QDir::tempPath());
        showNow(window.form);
        state.ResumeTiming();
        folders->setPath(folder);
        showNow(window.form);
    }
    state.counters["names"] = window.form.findChild<ui::DrawingFileList*>("FileList")->count();
}
BENCHMARK(BM_ListFolderShown)->Unit(benchmark::kMillisecond);

// "Add All" of the folder's 20,000 drawings in the shown window, laid out and painted.
void BM_AddAllShown(benchmark::State& state)
{
    Window window;
    window.form.show();
    window.form.findChild<ui::DirectoryList*>("DirList")->setPath(manyDrawingsFolder());
    auto* addAll = window.form.findChild<QPushButton*>("AddAllFiles");
    for (auto _ : state) {
        state.PauseTiming();
        window.form.printList()->clear();
        showNow(window.form);
        state.ResumeTiming();
        addAll->click();
        showNow(window.form);
    }
    state.counters["entries"] = window.form.printList()->count();
}
BENCHMARK(BM_AddAllShown)->Unit(benchmark::kMillisecond);

QStringList hundredDrawings()
{
    return QStringList(100, QStringLiteral(QUILLSET_EXAMPLES_DIR "/mounting-bracket.DRW"));
}

// "Submit Batch" with its progress window, repainting after every progress step.
void BM_Submit100(benchmark::State& state)
{
    QTemporaryDir pdfDir;
    fakes::HostProcess host;
    host.start({"--pdf-dir", pdfDir.path()});
    Window window;
    window.form.show();
    window.form.printList()->append(hundredDrawings());
    auto* submit = window.form.findChild<QPushButton*>("SubmitPrintJob");
    for (auto _ : state) {
        submit->click();
    }
    state.counters["per_file"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 100,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Submit100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same run without any window, for the cost of the repaints.
void BM_Run100WithoutWindows(benchmark::State& state)
{
    QTemporaryDir pdfDir;
    fakes::HostProcess host;
    host.start({"--pdf-dir", pdfDir.path()});
    Window window;
    window.form.printList()->append(hundredDrawings());
    fakes::NullProgress progress;
    SilentMessages messages;
    for (auto _ : state) {
        const ui::PrintListEntries entries(*window.form.printList());
        RunPrintJob(
            {entries, progress, *window.form.settingsPanel(), messages, automation::obtainHost});
    }
}
BENCHMARK(BM_Run100WithoutWindows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same hundred files through `quillset --print`, in process: no window at all.
void BM_Headless100(benchmark::State& state)
{
    QTemporaryDir pdfDir;
    fakes::HostProcess host;
    host.start({"--pdf-dir", pdfDir.path()});
    QTemporaryDir settingsDir;
    QSettingsStore store(settingsDir.filePath("Quillset.conf"));
    const QStringList arguments = QStringList{"--print", "-q"} + hundredDrawings();
    for (auto _ : state) {
        headless::runHeadless(arguments, store, automation::obtainHost,
                              [] { return std::optional(platform::installedPrinters()); });
    }
    state.counters["per_file"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 100,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Headless100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_ListFolderShown", "BM_EntryList", 1.2}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
