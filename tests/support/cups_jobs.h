// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QMap>
#include <QString>

// What the private CUPS scheduler of the test services knows of the jobs sent to it.

namespace quillset::fakes {

struct CupsJob {
    QString queue;
    QString file;  // the spooled document
};

// Every job the scheduler has seen, by job id; empty without the test services' scheduler.
QMap<int, CupsJob> cupsJobs();

// A job's attributes as the scheduler answers Get-Job-Attributes, each value as text
// ("na_letter_8.5x11in", "4", "monochrome"); empty when the scheduler does not know the job.
// server, when given, is the scheduler to ask instead of the one CUPS_SERVER names.
QMap<QString, QString> cupsJobAttributes(int job, const QString& server = {});

}  // namespace quillset::fakes
