// SPDX-License-Identifier: Apache-2.0
#include "cups_client.h"

#include <QDeadlineTimer>

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "destinations/media_choice.h"
#include "unique_fd.h"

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

// Whether a connection to the address is refused outright, that is nothing listens there. A
// scheduler that accepts but does not answer, or an address that cannot be reached in time, is
// not absent: it is a print system that fails.
bool refusesConnection(int family, const sockaddr* address, socklen_t length)
{
    const UniqueFd socketFd(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socketFd.isOpen()) {
        return false;
    }
    if (::connect(socketFd.get(), address, length) == 0) {
        return false;
    }
    if (errno != EINPROGRESS) {
        return errno == ECONNREFUSED || errno == ENOENT;
    }
    pollfd waiting{socketFd.get(), POLLOUT, 0};
    if (::poll(&waiting, 1, kRequestTimeoutSeconds * 1000) != 1) {
        return false;
    }
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(socketFd.get(), SOL_SOCKET, SO_ERROR, &error, &size);
    return error == ECONNREFUSED;
}

// Whether no scheduler runs where libcups would look for one: no socket file, or nothing
// listening at its socket or port. That is a machine without a print system, not a failure.
bool schedulerIsAbsent()
{
    const char* server = cupsServer();
    if (server == nullptr || server[0] == '\0') {
        return false;
    }
    if (server[0] == '/') {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (std::strlen(server) >= sizeof address.sun_path) {
            return false;
        }
        std::strcpy(address.sun_path, server);
        return refusesConnection(AF_UNIX, reinterpret_cast<const sockaddr*>(&address),
                                 sizeof address);
    }
    // host or host:port; a bracketed IPv6 address keeps its colons.
    std::string host = server;
    std::string port = std::to_string(ippPort());
    const std::size_t colon = host.rfind(':');
    const std::size_t bracket = host.rfind(']');
    const bool namesPort =
        colon != std::string::npos &&
        (bracket == std::string::npos ? host.find(':') == colon : colon > bracket);
    if (namesPort) {
        port = host.substr(colon + 1);
        host.resize(colon);
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
        return false;
    }
    bool refused = true;
    for (const addrinfo* a = found; a != nullptr && refused; a = a->ai_next) {
        refused = refusesConnection(a->ai_family, a->ai_addr, a->ai_addrlen);
    }
    ::freeaddrinfo(found);
    return refused;
}

QString noPrintSystem()
{
    return QStringLiteral("no print system is running");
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
            absent_ = schedulerIsAbsent();
            *why_ = absent_ ? noPrintSystem()
                            : QStringLiteral("the print system (CUPS) cannot be reached: %1")
                                  .arg(QString::fromUtf8(cupsLastErrorString()));
            return;
        }
        httpSetTimeout(http_.get(), kWaitStepSeconds, keepWaiting, &watch_);
    }

    http_t* get() const { return http_.get(); }
    bool timedOut() const { return watch_.timedOut; }
    // From now on the connection may take the limit again, and as long again as sending this
    // many bytes takes at a slow megabyte a second: a large page is not cut off by the time a
    // small one is given.
    void allowFor(qint64 bytes)
    {
        watch_.deadline = QDeadlineTimer(std::chrono::seconds(kRequestTimeoutSeconds) +
                                         std::chrono::seconds(bytes >> 20));
    }
    // No scheduler runs at all: the machine has no print system.
    bool schedulerAbsent() const { return absent_; }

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
    bool absent_ = false;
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
// A machine where no scheduler runs has no destinations.
std::optional<std::vector<Destination>> listDestinations(QString* why, bool* absent)
{
    Connection connection(why);
    *absent = connection.schedulerAbsent();
    if (*absent) {
        return std::vector<Destination>();
    }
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

// orientation-requested: portrait and landscape.
constexpr char kPortrait[] = "3";
constexpr char kLandscape[] = "4";

// A job's options, as libcups keeps them.
struct JobOptions {
    JobOptions() = default;
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;
    ~JobOptions() { cupsFreeOptions(count, list); }

    void set(const char* name, const char* value)
    {
        count = cupsAddOption(name, value, count, &list);
    }
    void setUnlessSet(const char* name, const char* value)
    {
        if (cupsGetOption(name, count, list) == nullptr) {
            set(name, value);
        }
    }

    int count = 0;
    cups_option_t* list = nullptr;
};

struct DestInfoFree {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};

// A size as the print system gives it, from a PWG name such as "custom_min_76.2x127mm".
std::optional<MediaSize> sizeOfName(const char* name)
{
    const pwg_media_t* media = pwgMediaForPWG(name);
    if (media == nullptr || media->width <= 0 || media->length <= 0) {
        return std::nullopt;
    }
    return MediaSize{media->width, media->length};
}

// The least or most of a side in a media-size-supported entry: a number or a range.
int sideOf(ipp_t* size, const char* name, bool most)
{
    ipp_attribute_t* side = ippFindAttribute(size, name, IPP_TAG_ZERO);
    if (side == nullptr) {
        return 0;
    }
    if (ippGetValueTag(side) == IPP_TAG_RANGE) {
        int upper = 0;
        const int lower = ippGetRange(side, 0, &upper);
        return most ? upper : lower;
    }
    return ippGetInteger(side, 0);
}

// The sizes a queue takes beside its list: a PPD's custom page sizes show as a pair of
// "custom_min_" and "custom_max_" media names, a driverless printer's as ranges of sides.
void readCustomRange(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, MediaOffer* offer)
{
    if (ipp_attribute_t* media = cupsFindDestSupported(http, dest, info, "media")) {
        for (int i = 0; i < ippGetCount(media); ++i) {
            const char* name = ippGetString(media, i, nullptr);
            if (name == nullptr) {
                continue;
            }
            if (std::strncmp(name, "custom_min_", 11) == 0) {
                offer->customMin = sizeOfName(name);
            } else if (std::strncmp(name, "custom_max_", 11) == 0) {
                offer->customMax = sizeOfName(name);
            }
        }
    }
    if (offer->customMin && offer->customMax) {
        return;
    }
    ipp_attribute_t* sizes = cupsFindDestSupported(http, dest, info, "media-size");
    for (int i = 0; sizes != nullptr && i < ippGetCount(sizes); ++i) {
        ipp_t* size = ippGetCollection(sizes, i);
        if (size == nullptr) {
            continue;
        }
        const auto ranged = [size](const char* name) {
            ipp_attribute_t* side = ippFindAttribute(size, name, IPP_TAG_ZERO);
            return side != nullptr && ippGetValueTag(side) == IPP_TAG_RANGE;
        };
        if (ranged("x-dimension") && ranged("y-dimension")) {
            offer->customMin =
                MediaSize{sideOf(size, "x-dimension", false), sideOf(size, "y-dimension", false)};
            offer->customMax =
                MediaSize{sideOf(size, "x-dimension", true), sideOf(size, "y-dimension", true)};
            return;
        }
    }
}

// What the queue offers: its listed papers and the custom sizes it takes.
MediaOffer mediaOffer(http_t* http, cups_dest_t* dest)
{
    MediaOffer offer;
    const std::unique_ptr<cups_dinfo_t, DestInfoFree> info(cupsCopyDestInfo(http, dest));
    if (!info) {
        return offer;
    }
    const int count = cupsGetDestMediaCount(http, dest, info.get(), CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < count; ++i) {
        cups_size_t size{};
        if (cupsGetDestMediaByIndex(http, dest, info.get(), i, CUPS_MEDIA_FLAGS_DEFAULT, &size) !=
            0) {
            offer.papers.push_back({size.media, {size.width, size.length}});
        }
    }
    readCustomRange(http, dest, info.get(), &offer);
    return offer;
}

// The paper of a page as the queue names it, and how the page goes on it.
struct PaperForPage {
    std::string media;
    MediaMatch match = MediaMatch::Unlisted;
};

PaperForPage paperForPage(http_t* http, cups_dest_t* dest, QSizeF pagePt)
{
    constexpr double kHundredthsMmPerPt = 2540.0 / 72.0;
    const int width = static_cast<int>(
        std::lround(std::min(pagePt.width(), pagePt.height()) * kHundredthsMmPerPt));
    const int length = static_cast<int>(
        std::lround(std::max(pagePt.width(), pagePt.height()) * kHundredthsMmPerPt));
    const MediaChoice choice = chooseMedia(mediaOffer(http, dest), {width, length});
    if (!choice.name.empty()) {
        return {choice.name, choice.match};
    }
    // The page's own size, by the name a size gives itself.
    if (const pwg_media_t* media = pwgMediaForSize(width, length);
        media != nullptr && choice.match == MediaMatch::Unlisted) {
        return {media->pwg, choice.match};
    }
    char name[128];
    pwgFormatSizeName(name, sizeof name, "custom", nullptr, width, length, nullptr);
    return {name, choice.match};
}

}  // namespace

std::optional<QString> defaultPrinter(QString* why)
{
    bool absent = false;
    const std::optional<std::vector<Destination>> dests = listDestinations(why, &absent);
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
    bool absent = false;
    const std::optional<std::vector<Destination>> dests = listDestinations(why, &absent);
    if (absent) {
        *why = QStringLiteral("no printer is named \"%1\": %2").arg(name, noPrintSystem());
        return std::nullopt;
    }
    if (!dests) {
        return std::nullopt;
    }
    return std::any_of(dests->begin(), dests->end(),
                       [&name](const Destination& dest) { return dest.name == name; });
}

bool printPdf(const QString& printer, const QString& title, const QByteArray& pdf,
              const JobPage& page, QString* why, QStringList* warnings)
{
    Connection connection(why);
    if (connection.get() == nullptr) {
        return false;
    }
    // A printer/instance name addresses the queue by its printer part.
    const QByteArray queue = printer.section(u'/', 0, 0).toUtf8();
    const QByteArray instance = printer.section(u'/', 1).toUtf8();
    const std::unique_ptr<cups_dest_t, DestsFree> dest(
        cupsGetNamedDest(connection.get(), queue.constData(),
                         instance.isEmpty() ? nullptr : instance.constData()),
        DestsFree{1});
    if (!dest) {
        if (connection.timedOut()) {
            return connection.fail("looking up the printer");
        }
        *why = QStringLiteral("no printer is named \"%1\"").arg(printer);
        return false;
    }
    JobOptions options;
    const PaperForPage paper = paperForPage(connection.get(), dest.get(), page.sizePt);
    options.set("media", paper.media.c_str());
    options.set("orientation-requested",
                page.sizePt.width() > page.sizePt.height() ? kLandscape : kPortrait);
    // A page larger than every paper is fitted onto the one it prints largest on, whatever its
    // scale; one on its own paper or a larger one prints as drawn.
    const bool fitted = paper.match == MediaMatch::Fitted;
    options.set("print-scaling", page.scale > 0 && !fitted ? "none" : "fit");
    if (page.copies > 1) {
        options.set("copies", QByteArray::number(page.copies).constData());
    }
    if (fitted && warnings != nullptr) {
        warnings->append(QStringLiteral("larger than any paper of \"%1\": fitted onto %2")
                             .arg(printer, QString::fromUtf8(paper.media.c_str())));
    }
    // The user's options for the printer or instance, under the page's own.
    for (int i = 0; i < dest->num_options; ++i) {
        options.setUnlessSet(dest->options[i].name, dest->options[i].value);
    }

    const QByteArray jobTitle = title.toUtf8();
    connection.allowFor(pdf.size());
    const int job = cupsCreateJob(connection.get(), queue.constData(), jobTitle.constData(),
                                  options.count, options.list);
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
        // A job left half sent would wait in the queue for ever: it is cancelled, over a fresh
        // connection where this one gave up waiting.
        if (!connection.timedOut()) {
            cupsCancelJob2(connection.get(), queue.constData(), job, 0);
        } else {
            QString unused;
            const Connection again(&unused);
            if (again.get() != nullptr) {
                cupsCancelJob2(again.get(), queue.constData(), job, 0);
            }
        }
        return false;
    }
    return true;
}

}  // namespace orvanta::cups
