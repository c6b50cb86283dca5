// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

// A run of `quillset --print`, as the benchmarks that measure whole runs start it.

namespace quillset::bench {

// How a benchmark's run is started.
struct RunStart {
    QStringList options;  // besides the printer and the folder: --jobs N
    // Without the session bus: the run starts its own bus, and its own host on it, and both end
    // with it, as from cron or an SSH login.
    bool ownBus = false;
};

// Prints the files with the quillset beside this program, every size on printer, into folder,
// the host already running or started by the run; false with the reason when the run failed.
inline bool printWithQuillset(const QStringList& files, const QString& printer,
                              const QString& folder, QString* why, const RunStart& start = {})
{
    QProcess run;
    if (start.ownBus) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        run.setProcessEnvironment(environment);
    }
    run.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quillset"),
              QStringList{"--print", "-q", "--printer", "all=" + printer, "--pdf-dir", folder} +
                  start.options + QStringList{"--"} + files);
    if (!run.waitForFinished(600000) || run.exitCode() != 0) {
        *why = QString::fromLocal8Bit(run.readAllStandardError());
        return false;
    }
    return true;
}

}  // namespace quillset::bench
