// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QMap>
#include <QString>

// What the private CUPS scheduler of the test services knows of the jobs sent to it.

namespace quillset::fakes {

struct CupsJob {
    QString queue;
    QString file;  // the spooled document, for jobs of the scheduler CUPS_SERVER names
};

// Every job the scheduler has seen, by job id; empty without the test services' scheduler.
// server, when given, is the scheduler to ask (host:port) instead of the one CUPS_SERVER names.
QMap<int, CupsJob> cupsJobs(const QString& server = {});
// The jobs once the scheduler has seen at least count of them, or as they are after 10 s.
QMap<int, CupsJob> cupsJobsOnceThere(int count);

// A job's attributes as the scheduler answers Get-Job-Attributes, each value as text
// ("na_letter_8.5x11in", "4", "monochrome"); empty when the scheduler does not know the job.
QMap<QString, QString> cupsJobAttributes(int job, const QString& server = {});

}  // namespace quillset::fakes
