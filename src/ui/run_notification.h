// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QString>

namespace quillset::ui {

// How a run ended, in words: "7 sheets printed, 1 file failed. PDF files are in DIR." or
// "Stopped after 3 sheets; PDF files are in DIR."
QString runEndWords(int sheetsPrinted, int filesFailed, const QString& pdfFolder, bool stopped);

// The closing line of a run's summary where the desktop was not told: "7 sheets printed. PDF
// files are in DIR." (the summary itself names what failed).
QString summaryClosingWords(int sheetsPrinted, const QString& pdfFolder);

// Tells the desktop that a print run is over, through the freedesktop notification service on
// the session bus: how many sheets printed, how many files failed and where the PDF printers
// wrote, with an action that opens that folder. Where no such service is, nothing is said.
class RunNotification : public QObject {
    Q_OBJECT

public:
    explicit RunNotification(QObject* parent = nullptr);

    // stopped: the user stopped the run after the sheets printed. False where no notification
    // service is there to tell.
    bool tell(int sheetsPrinted, int filesFailed, const QString& pdfFolder, bool stopped = false);

private slots:
    void actionInvoked(uint id, const QString& action);

private:
    uint shown_ = 0;  // the notification last shown, 0 for none
    QString folder_;  // the folder its action opens
};

}  // namespace quillset::ui
