#include "cups_client.h"

#include <QDeadlineTimer>

#include <cups/cups.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace orvanta::cups {
namespace {

// How often a wait for the scheduler checks the deadline.
constexpr double kWaitStepSeconds = 0.5;

// One deadline for everything asked over a connection: libcups may send several requests
// for one answer, and each would otherwise wait the whole limit again.
struct Watch {
    QDeadlineTimer deadline{std::chrono::seconds(kRequestTimeoutSeconds)};
    bool timedOut = false;
};

// libcups calls this whenever it has waited a while for the scheduler: wait on, or give up.
int keepWaiting(http_t*, void* data)
{
    auto* watch = static_cast<Watch*>(data);
    watch->timedOut = watch->timedOut || watch->deadline.hasExpired();
    return watch->timedOut ? 0 : 1;
}

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};

struct DestsFree {
    int count = 0;
    void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};

class Connection {
public:
    explicit Connection(QString* why) : why_(why)
    {
        http_.reset(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 kRequestTimeoutSeconds * 1000, nullptr));
        if (!http_) {
            *why_ = QStringLiteral("the print system (CUPS) cannot be reached: %1")
                        .arg(QString::fromUtf8(cupsLastErrorString()));
            return;
        }
        httpSetTimeout(http_.get(), kWaitStepSeconds, keepWaiting, &watch_);
    }

    http_t* get() const { return http_.get(); }
    bool timedOut() const { return watch_.timedOut; }

    // Says why the last request failed, naming the print system.
    bool fail(const char* what) const
    {
        *why_ = watch_.timedOut
                    ? QStringLiteral("the print system (CUPS) did not answer within %1 s while %2")
                          .arg(kRequestTimeoutSeconds)
                          .arg(QLatin1StringView(what))
                    : QStringLiteral("the print system (CUPS) failed while %1: %2")
                          .arg(QLatin1StringView(what), QString::fromUtf8(cupsLastErrorString()));
        return false;
    }

private:
    QString* why_;
    Watch watch_;
    std::unique_ptr<http_t, HttpClose> http_;
};

// Every destination the scheduler and the user's options know.
std::optional<std::unique_ptr<cups_dest_t, DestsFree>> destinations(Connection& connection,
                                                                    int* count)
{
    cups_dest_t* dests = nullptr;
    *count = cupsGetDests2(connection.get(), &dests);
    std::unique_ptr<cups_dest_t, DestsFree> owned(dests, DestsFree{*count});
    // A scheduler without printers answers "not found", which is no failure; one that did not
    // answer in time may leave no error status at all.
    const ipp_status_t status = cupsLastError();
    if (connection.timedOut() || (*count == 0 && status > IPP_STATUS_OK_EVENTS_COMPLETE &&
                                  status != IPP_STATUS_ERROR_NOT_FOUND)) {
        connection.fail("listing the printers");
        return std::nullopt;
    }
    return owned;
}

QString destinationName(const cups_dest_t& dest)
{
    const QString name = QString::fromUtf8(dest.name);
    return dest.instance == nullptr ? name : name + u'/' + QString::fromUtf8(dest.instance);
}

struct Destination {
    QString name;  // printer or printer/instance
    bool isDefault = false;
};

// Every destination the scheduler and the user's options know, asked over one connection.
std::optional<std::vector<Destination>> listDestinations(QString* why)
{
    Connection connection(why);
    if (connection.get() == nullptr) {
        return std::nullopt;
    }
    int count = 0;
    const auto dests = destinations(connection, &count);
    if (!dests) {
        return std::nullopt;
    }
    std::vector<Destination> out;
    for (int i = 0; i < count; ++i) {
        out.push_back({destinationName(dests->get()[i]), dests->get()[i].is_default != 0});
    }
    return out;
}

}  // namespace

std::optional<QString> defaultPrinter(QString* why)
{
    const std::optional<std::vector<Destination>> dests = listDestinations(why);
    if (!dests) {
        return std::nullopt;
    }
    for (const Destination& dest : *dests) {
        if (dest.isDefault) {
            return dest.name;
        }
    }
    return QString();
}

std::optional<bool> hasPrinter(const QString& name, QString* why)
{
    const std::optional<std::vector<Destination>> dests = listDestinations(why);
    if (!dests) {
        return std::nullopt;
    }
    return std::any_of(dests->begin(), dests->end(),
                       [&name](const Destination& dest) { return dest.name == name; });
}

bool printPdf(const QString& printer, const QString& title, const QByteArray& pdf, QString* why)
{
    Connection connection(why);
    if (connection.get() == nullptr) {
        return false;
    }
    // A printer/instance name addresses the queue by its printer part.
    const QByteArray queue = printer.section(u'/', 0, 0).toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    const int job =
        cupsCreateJob(connection.get(), queue.constData(), jobTitle.constData(), 0, nullptr);
    if (job == 0) {
        return connection.fail("creating the print job");
    }
    const bool sent =
        cupsStartDocument(connection.get(), queue.constData(), job, jobTitle.constData(),
                          CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE &&
        cupsWriteRequestData(connection.get(), pdf.constData(), static_cast<size_t>(pdf.size())) ==
            HTTP_STATUS_CONTINUE &&
        cupsFinishDocument(connection.get(), queue.constData()) == IPP_STATUS_OK;
    if (!sent) {
        connection.fail("sending the page");
        if (!connection.timedOut()) {
            cupsCancelJob2(connection.get(), queue.constData(), job, 0);
        }
        return false;
    }
    return true;
}

}  // namespace orvanta::cups
