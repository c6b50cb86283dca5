// SPDX-License-Identifier: Apache-2.0
#include "support/cups_jobs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <cups/cups.h>

namespace quillset::fakes {

// Runs lpstat for jobs in every state (-W all) and takes one job from each output line that begins
// "queue-id ". CUPS_SERVER is set only in the child's environment, so this process's own
// environment is not changed.
QMap<int, CupsJob> cupsJobs(const QString& server)
{
    QProcess lpstat;
    if (!server.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("CUPS_SERVER", server);
        lpstat.setProcessEnvironment(environment);
    }
    lpstat.start("lpstat", {"-W", "all", "-o"});
    lpstat.waitForFinished();
    QMap<int, CupsJob> jobs;
    // \S+ is greedy, so a line starting "plot-A-12 " gives queue "plot-A" and id 12.
    static const QRegularExpression line(R"(^(\S+)-(\d+)\s)", QRegularExpression::MultilineOption);
    const QString spool = qEnvironmentVariable("QUILLSET_TEST_CUPS_SPOOL");
    for (auto it = line.globalMatch(QString::fromUtf8(lpstat.readAllStandardOutput()));
         it.hasNext();) {
        const auto m = it.next();
        const int id = m.captured(2).toInt();
        // The spool path uses a five-digit zero-padded id and the first document's suffix, so id
        // 12 gives "<spool>/d00012-001".
        jobs[id] = {m.captured(1), QString("%1/d%2-001").arg(spool).arg(id, 5, 10, QChar('0'))};
    }
    return jobs;
}

QMap<QString, QString> cupsJobAttributes(int job, const QString& server)
{
    http_t* http = nullptr;
    if (!server.isEmpty()) {
        // "host:port" splits at the first colon; a missing port reads as 0.
        const QString host = server.section(u':', 0, 0);
        const int port = server.section(u':', 1).toInt();
        http = httpConnect2(host.toUtf8().constData(), port, nullptr, AF_UNSPEC,
                            HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
        if (http == nullptr) {
            return {};
        }
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = QStringLiteral("ipp://localhost/jobs/%1").arg(job).toUtf8();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    // Without a server the default connection is used, which CUPS chooses from its own settings.
    // cupsDoRequest frees the request.
    ipp_t* response = cupsDoRequest(http != nullptr ? http : CUPS_HTTP_DEFAULT, request, "/");
    QMap<QString, QString> attributes;
    for (ipp_attribute_t* a = ippFirstAttribute(response); a != nullptr;
         a = ippNextAttribute(response)) {
        // Only named attributes of the job group are kept; separators and the operation group are
        // skipped.
        if (ippGetName(a) == nullptr || ippGetGroupTag(a) != IPP_TAG_JOB) {
            continue;
        }
        char value[1024];
        // A value longer than the buffer is cut to fit its 1024 bytes.
        ippAttributeString(a, value, sizeof value);
        attributes.insert(QString::fromUtf8(ippGetName(a)), QString::fromUtf8(value));
    }
    // A failed request gives a null response, which yields no attributes and an empty map.
    ippDelete(response);
    if (http != nullptr) {
        httpClose(http);
    }
    return attributes;
}

QMap<int, CupsJob> cupsJobsOnceThere(int count)
{
    // Polls about every 40 ms (20 ms of events, then a 20 ms sleep). It stops once count jobs
    // exist or 10 s have passed, and returns the last listing either way.
    const QDeadlineTimer deadline(10000);
    QMap<int, CupsJob> jobs = cupsJobs();
    while (jobs.size() < count && !deadline.hasExpired()) {
        // The host's replies and signals keep arriving meanwhile.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
        jobs = cupsJobs();
    }
    return jobs;
}

}  // namespace quillset::fakes
