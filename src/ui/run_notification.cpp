// SPDX-License-Identifier: Apache-2.0
#include "run_notification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>

#include "ui/app_icon.h"

namespace quillset::ui {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// The action key of a notification's default action, which desktops commonly run when the
// notification itself is clicked.
const QString kOpenFolder = QStringLiteral("default");

QString counted(int count, const char* what)
{
    // Adds s unless the count is exactly 1: (1, sheet) gives 1 sheet, (0, file) gives 0 files.
    return QStringLiteral("%1 %2%3")
        .arg(count)
        .arg(QLatin1String(what))
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

QString runEndWords(int sheetsPrinted, int filesFailed, const QString& pdfFolder, bool stopped)
{
    // Example: 5 sheets, 1 failed file and no folder give "5 sheets printed, 1 file failed.";
    // stopped after 2 sheets with folder /out gives "Stopped after 2 sheets; PDF files are in
    // /out."
    QString words = stopped
                        ? QStringLiteral("Stopped after %1").arg(counted(sheetsPrinted, "sheet"))
                        : QStringLiteral("%1 printed, %2 failed")
                              .arg(counted(sheetsPrinted, "sheet"), counted(filesFailed, "file"));
    if (!pdfFolder.isEmpty()) {
        words += (stopped ? QStringLiteral("; PDF files are in %1")
                          : QStringLiteral(". PDF files are in %1"))
                     .arg(pdfFolder);
    }
    return words + u'.';
}

QString summaryClosingWords(int sheetsPrinted, const QString& pdfFolder)
{
    QString words = QStringLiteral("%1 printed.").arg(counted(sheetsPrinted, "sheet"));
    if (!pdfFolder.isEmpty()) {
        words += QStringLiteral(" PDF files are in %1.").arg(pdfFolder);
    }
    return words;
}

RunNotification::RunNotification(QObject* parent) : QObject(parent)
{
    // Stays subscribed to the service's ActionInvoked signal while this object lives;
    // actionInvoked ignores notifications that are not its own.
    QDBusConnection::sessionBus().connect(kService, kPath, kService,
                                          QStringLiteral("ActionInvoked"), this,
                                          SLOT(actionInvoked(uint, QString)));
}

bool RunNotification::tell(int sheetsPrinted, int filesFailed, const QString& pdfFolder,
                           bool stopped)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus or a notification service nothing is sent and false is returned.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kService).value()) {
        return false;
    }
    const QString body = runEndWords(sheetsPrinted, filesFailed, pdfFolder, stopped);
    QStringList actions;
    if (!pdfFolder.isEmpty()) {
        actions << kOpenFolder << tr("Open folder");
    }
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // Notify's arguments in order: application name, id to replace, icon, summary, body, actions,
    // hints, timeout. shown_ replaces the last run's notification, 0 asks for a new one, and -1
    // leaves the timeout to the server.
    notify << QStringLiteral("Quillset") << shown_ << QString::fromUtf16(kApplicationId)
           << (stopped ? tr("The print run was stopped") : tr("The print run is over")) << body
           << actions << QVariantMap() << -1;
    // Answered when the service answers: the window never waits for the desktop.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, pdfFolder](QDBusPendingCallWatcher* call) {
                // Only a valid reply's id is kept, with this run's folder, so the action opens the
                // folder of the notification shown last.
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isValid()) {
                    shown_ = reply.value();
                    folder_ = pdfFolder;
                }
                // Deleted later because the watcher is still emitting this signal.
                call->deleteLater();
            });
    return true;
}

void RunNotification::actionInvoked(uint id, const QString& action)
{
    if (id == shown_ && shown_ != 0 && action == kOpenFolder && !folder_.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder_));
    }
}

}  // namespace quillset::ui
