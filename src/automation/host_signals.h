// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace quillset::automation {

// Keeps what the host says to this caller by signal ahead of a reply: the reason it could not
// load a path (LoadFailed), the PDF files it wrote for it (FileWritten), and what a printed
// sheet left out (SheetWarnings). Each is here by the time the reply that follows it is.
class HostSignals : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Takes the application's signals that sender sends on the connection (a sender of none on
    // a direct connection, where the host is the only one).
    void listenOn(QDBusConnection& connection, const QString& sender);
    // One of the application's signals, read by the caller itself.
    void receive(const QDBusMessage& signal);

    // Delivers a reason that has arrived but not yet been handed over, then takes it.
    QString takeReason(const QString& path);
    // The files written since they were last taken, in the order they were written.
    QStringList takeWrittenFiles();
    // What the sheets of the document at this object path left out since this was last taken.
    QStringList takeSheetWarnings(const QString& documentPath);

public slots:
    void loadFailed(const QString& path, const QString& reason);
    void fileWritten(const QString& file);
    // SheetWarnings(o sheet, as warnings).
    void sheetWarnings(const QDBusMessage& message);

private:
    // Only this object's queued signal calls run here: nothing else of the program can.
    void deliverArrived();

    QHash<QString, QString> reasons_;
    QStringList written_;
    QHash<QString, QStringList> warnings_;  // by document path
};

}  // namespace quillset::automation
