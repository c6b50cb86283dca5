// Quillset: prints many drawing files in one run through the Orvanta drawing application.
#include <QApplication>
#include <QFont>
#include <QGuiApplication>

#include <cstdio>

#include "directory_search_form.h"
#include "drives.h"
#include "host_launcher.h"
#include "message_box.h"
#include "printers.h"
#include "qsettings_store.h"
#include "registry.h"
#include "size_settings.h"
#include "system_services.h"

int main(int argc, char* argv[])
{
    using namespace quillset;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillset"));
    QApplication::setOrganizationName(QStringLiteral("Quillset"));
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

    ui::DirectorySearchForm window({
        sizeSettings,
        messages,
        platform::mountedDrives,
        platform::installedPrinters,
        automation::obtainHost,
        registry,
        files,
        processes,
        [] { QCoreApplication::quit(); },
    });
    window.show();
    return QApplication::exec();
}
