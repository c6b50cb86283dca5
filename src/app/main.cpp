// SPDX-License-Identifier: Apache-2.0
// Quillset: prints many drawing files in one run through the Orvanta drawing application.
// With --print it runs without a window; --help and --version need no display either.
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "automation/host_launcher.h"
#include "headless/headless_options.h"
#include "headless/headless_run.h"
#include "platform/drives.h"
#include "platform/printers.h"
#include "platform/registry.h"
#include "platform/system_services.h"
#include "settings/qsettings_store.h"
#include "settings/size_settings.h"
#include "ui/app_icon.h"
#include "ui/directory_search_form.h"
#include "ui/info_windows.h"
#include "ui/message_box.h"

namespace {

// The program's status, returned as main's; where a listing of printers still waits for a print
// system that never answered, the program ends here instead, its output written, before exit
// handlers tear down what that thread is using.
int endProgram(int status)
{
    if (quillset::platform::printSystemStillAsked()) {
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}

// How long a run waits for the print system to list its printers before it leaves their names
// to the host, which asks with limits of its own.
constexpr std::chrono::seconds kPrintSystemAnswers{5};

enum class Mode { Window, Print, Help, Version };

// The mode is decided before any application object exists, so that the modes without a window
// never need a display.
Mode modeOf(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            break;
        }
        if (std::strcmp(argv[i], "--print") == 0) {
            return Mode::Print;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return Mode::Help;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            return Mode::Version;
        }
    }
    return Mode::Window;
}

// A program started with standard descriptors closed (>&- 2>&-) would hand those numbers to the
// first files it opens, and its console lines would land in them: they are taken by /dev/null.
void fillClosedStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
}

void setApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillset"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillset"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLSET_VERSION));
}

// Whether a window could be shown: a display to show it on, or a platform chosen by hand.
bool hasDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// The files named on the command line, as the print list takes them; an option the window does
// not know is said and refused, before any window opens.
std::optional<QStringList> namedFiles(const QStringList& arguments)
{
    QStringList named;
    bool onlyPaths = false;
    for (const QString& argument : arguments) {
        if (!onlyPaths && argument == QLatin1String("--")) {
            onlyPaths = true;
        } else if (!onlyPaths && argument.startsWith(u'-') && argument.size() > 1) {
            std::fprintf(stderr, "quillset: unknown option %s\nTry 'quillset --help' for more.\n",
                         qUtf8Printable(argument));
            return std::nullopt;
        } else {
            named << QFileInfo(argument).absoluteFilePath();
        }
    }
    return named;
}

int runWindow(int argc, char* argv[])
{
    using namespace quillset;
    if (!hasDisplay()) {
        std::fprintf(stderr,
                     "quillset: there is no display to open the window on; "
                     "'quillset --print FILE...' prints without one\n");
        return 2;
    }

    // The menu bar belongs to the designed window, whose controls stand below it; a desktop's
    // global menu would take it away (and asking the desktop for one costs the start a bus
    // round trip).
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication app(argc, argv);
    setApplicationNames();
    // Qt has taken the options that are its own (-platform, -style, ...) by now.
    const std::optional<QStringList> named = namedFiles(QCoreApplication::arguments().mid(1));
    if (!named) {
        return 2;
    }
    QGuiApplication::setDesktopFileName(QString::fromUtf16(ui::kApplicationId));
    // Set once the window is up: finding it in the theme, and handing every size of it to the
    // window system, take longer than showing the window.
    QTimer::singleShot(0, [] { QApplication::setWindowIcon(ui::windowIcon()); });
    // Narrow and small enough that every caption fits its designed box.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(7.5);
    QApplication::setFont(font);

    ui::QtMessageBox messages;
    QSettingsStore store;
    SizeSettings sizeSettings(store, [&messages](const QString& text) { messages.show(text); });

    // This build has no system registry: the System Info button says the tool is unavailable.
    platform::EmptyRegistry registry;
    platform::QtFileSearch files;
    platform::QtProcessStarter processes;

    const platform::SystemDrives drives;
    ui::InfoWindows infoWindows({registry, files, processes, messages});

    ui::DirectorySearchForm window({
        sizeSettings,
        messages,
        drives,
        platform::installedPrinters,
        automation::obtainHost,
        infoWindows,
        [] { QCoreApplication::quit(); },
        [] { return platform::installedPrintersWithin(kPrintSystemAnswers); },
    });
    messages.setMainWindow(&window);
    // Files named on the command line (a file manager's "Open with") start in the print list.
    window.addFiles(*named);
    window.show();
    return endProgram(QApplication::exec());
}

}  // namespace

int main(int argc, char* argv[])
{
    fillClosedStandardDescriptors();
    const Mode mode = modeOf(argc, argv);
    if (mode == Mode::Window) {
        return runWindow(argc, argv);
    }

    QCoreApplication app(argc, argv);
    setApplicationNames();
    switch (mode) {
        case Mode::Version:
            std::printf("quillset %s\n", QUILLSET_VERSION);
            return 0;
        case Mode::Help:
            std::printf(
                "Usage:\n"
                "  quillset [FILE...]\n"
                "    Opens the window; the files named are already in the print list.\n"
                "%s"
                "  quillset --help | --version\n",
                qUtf8Printable(quillset::headless::headlessUsage()));
            return 0;
        case Mode::Print:
        case Mode::Window:
            break;
    }
    quillset::QSettingsStore store;
    // A console run has no windows to keep painting while it waits for the host.
    return endProgram(quillset::headless::runHeadless(
        QCoreApplication::arguments().mid(1), store, quillset::automation::obtainHostForConsole,
        [] { return quillset::platform::installedPrintersWithin(kPrintSystemAnswers); },
        quillset::automation::joinHostForConsole));
}
