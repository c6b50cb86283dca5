// SPDX-License-Identifier: Apache-2.0
#include "bus_object.h"

#include "bus/plot_stamp.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "convert/dwg_mark.h"
#include "interface/dbus_values.h"
#include "model/paper.h"

namespace orvanta {
namespace {

// The error name dispatch gives a call whose path names no application, document or sheet object.
const QString kErrorUnknownObject = QStringLiteral("Orvanta.Error.UnknownObject");
// The error name for most refusals: every short handler's error, a long handler's error that names
// none of its own, calls arriving while the host ends, and calls past a caller's waiting limit.
const QString kErrorRefused = QStringLiteral("Orvanta.Error.Refused");
// The document closed, but what it printed could not be written.
const QString kErrorNotWritten = QStringLiteral("Orvanta.Error.NotWritten");
// PrintSetup's selectors. A user paper (code 256) takes its size from the width and length.
// The copies of a page one call may ask for.
constexpr int kMaxCopies = 999;
// The values printSetup compares its first argument against; any other selector is refused with a
// message that lists these four.
constexpr int kSelectPaper = 0;
constexpr int kSelectOrientation = 1;
constexpr int kSelectPaperWidth = 2;
constexpr int kSelectPaperLength = 3;
// A set whose renderer was lost while binding it is bound again, by another renderer, once.
constexpr int kBindAttempts = 2;
// Calls one caller may have waiting behind its call in progress: far more than a print run
// ever has, few enough that a caller sending without waiting for its answers costs little.
constexpr std::size_t kMaxWaitingCalls = 1000;
// Longer than any path a file system takes.
constexpr qsizetype kMaxPathCharacters = 4096;
// The drawn pages all callers together may hold for their list's order; past it, a caller's
// pages go to their printers at once, out of that order, rather than the host holding more.
constexpr qint64 kMaxHeldBytes = qint64(1) << 30;

// What became of a page handed to its printer.
struct Delivered {
    QString failure;  // empty when it printed
    // Its written files are told to the caller whether or not the page printed; its warnings are
    // kept only when it printed.
    Delivery delivery;
};

// What a page delivered left out, drawing and printer together, kept on its document as its
// sheet's warnings.
QStringList keepWarnings(HostSession& session, const QString& caller, int document, int sheetIndex,
                         const QStringList& drawn, const Delivered& delivered)
{
    // The drawing's warnings come first, then the printer's: drawn {"a"} with delivered {"b"}
    // gives {"a", "b"}.
    const QStringList all = drawn + delivered.delivery.warnings;
    // A document no longer open for this caller keeps nothing; the list is still returned to be
    // reported.
    if (OpenDocument* open = session.document(document, caller)) {
        open->printWarnings.insert(sheetIndex, all);
    }
    // Returned in full so that a delivery can report it, whether or not the document still keeps
    // it.
    return all;
}

// Hands one page to its printer and turns the result into a single test: failure is empty exactly
// when deliver returned true, so callers only check failure.isEmpty().
Delivered deliverPage(PrintService& printers, const QString& printer, const PrintedPage& page)
{
    Delivered delivered;
    if (printers.deliver(printer, page, &delivered.failure, &delivered.delivery)) {
        // Words deliver may have left in failure on success are dropped, or they would read as a
        // failure.
        delivered.failure.clear();
    } else if (delivered.failure.isEmpty()) {
        // A refusal without words still needs a non-empty failure, or it would count as printed.
        delivered.failure = QStringLiteral("the printer did not take the page");
    }
    return delivered;
}

// The reason every withPrinters call in this file gives as its starved result, the answer used
// when the work throws std::bad_alloc.
QString outOfMemory()
{
    return QStringLiteral("the host ran out of memory");
}

// Number 0 never gets a path here: the open handlers answer the null path for it instead.
QDBusObjectPath documentPath(int number)
{
    return QDBusObjectPath(QStringLiteral("%1/%2").arg(QLatin1String(kDocumentsPath)).arg(number));
}

// A document's sheet, by its index from 0.
QDBusObjectPath sheetPath(int document, int sheetIndex)
{
    // Paths count sheets from 1 and indexes from 0: index 0 of document 3 gives ".../3/Sheets/1",
    // and sheetOf subtracts 1 to get the index back.
    return QDBusObjectPath(
        QStringLiteral("%1/Sheets/%2").arg(documentPath(document).path()).arg(sheetIndex + 1));
}

// The application's signals, each with its arguments' types and names. Each goes to one caller
// ahead of a reply: LoadFailed to the caller of an open that loads nothing; FileWritten to the
// caller of a PrintOut2 or QuitDoc that wrote a PDF file; SheetWarnings to the caller of a
// PrintOut2 whose page left something out.
struct SignalSpec {
    // Matched against the signal name tellCaller is given.
    const char* name;
    // The D-Bus signature the arguments are sent with, split into complete types for
    // introspection.
    const char* signature;
    // One name for each complete type in the signature; FileWritten has a single argument, so its
    // second entry is null and introspection never reads it.
    std::array<const char*, 2> argNames;
};
// tellCaller looks each signal up here, and introspectInterface lists them all under the
// application interface.
constexpr SignalSpec kSignals[] = {
    {"LoadFailed", "ss", {"path", "reason"}},
    {"FileWritten", "s", {"file", nullptr}},
    {"SheetWarnings", "oas", {"sheet", "warnings"}},
};

// Sends the caller one of the application's signals ahead of the reply it waits for, so that it
// knows what the signal says by the time the call returns.
void tellCaller(CallerLine& line, const QString& caller, const QString& signal,
                const QVariantList& arguments)
{
    // The lookup is dereferenced without a check for the end, so the signal must be one of
    // kSignals' names; every caller in this file passes one of the three.
    const auto spec =
        std::find_if(std::begin(kSignals), std::end(kSignals),
                     [&](const SignalSpec& each) { return signal == QLatin1String(each.name); });
    // The signature tells the line how to send the arguments: for SheetWarnings, "oas" is an
    // object path and a string list.
    line.tell(caller, signal, arguments, QLatin1String(spec->signature));
}

// The PDF file a call had written, if any.
void tellWritten(CallerLine& line, const QString& caller, const QStringList& files)
{
    // A page that wrote two files sends two FileWritten signals, one per file.
    for (const QString& file : files) {
        // Empty entries are skipped, so a set closed with no pages, which reports an empty file,
        // sends no signal.
        if (!file.isEmpty()) {
            tellCaller(line, caller, QStringLiteral("FileWritten"), {file});
        }
    }
}

// What the page of a sheet left out, when it left anything out.
void tellWarnings(CallerLine& line, const QString& caller, int document, int sheetIndex,
                  const QStringList& warnings)
{
    // A page that left nothing out sends no SheetWarnings at all, not an empty list.
    if (!warnings.isEmpty()) {
        tellCaller(line, caller, QStringLiteral("SheetWarnings"),
                   {QVariant::fromValue(sheetPath(document, sheetIndex)), warnings});
    }
}

// "/" stands for no document in OpenDoc's and OpenDocSilent's replies when nothing was loaded.
QDBusObjectPath nullPath()
{
    return QDBusObjectPath(QStringLiteral("/"));
}

// Shapes a call's results for the trace: no results give null, one gives its own value, several
// give an array, so OpenDocSilent's path and error count become a two-element array.
QJsonValue traceResult(const QVariantList& outs)
{
    if (outs.isEmpty()) {
        return QJsonValue::Null;
    }
    if (outs.size() == 1) {
        return TraceLog::toJson(outs.front());
    }
    QJsonArray array;
    for (const QVariant& out : outs) {
        array.append(TraceLog::toJson(out));
    }
    return array;
}

}  // namespace

// Each entry gives interface, member, in and out signatures, then either a handler that answers at
// once or, after a null, a long handler that answers later through its Done. Member names are all
// distinct, so findMember resolves a call without an interface by name alone, and dispatch then
// checks the interface against the path.
const HostBusObject::Member HostBusObject::kMembers[] = {
    {"Orvanta.Application", "DateCode", "", "i", &HostBusObject::dateCode},
    {"Orvanta.Application", "OpenDoc", "si", "o", nullptr, &HostBusObject::openDoc},
    {"Orvanta.Application", "OpenDocSilent", "sii", "oi", nullptr, &HostBusObject::openDocSilent},
    {"Orvanta.Application", "ActivePrinter", "s", "", nullptr, &HostBusObject::activePrinter},
    {"Orvanta.Application", "QuitDoc", "s", "", nullptr, &HostBusObject::quitDoc},
    {"Orvanta.Application", "SetPdfFolder", "s", "", nullptr, &HostBusObject::setPdfFolder},
    {"Orvanta.Application", "PdfFolder", "", "s", &HostBusObject::pdfFolder},
    {"Orvanta.Application", "PeerAddress", "", "s", &HostBusObject::peerAddress},
    {"Orvanta.Application", "SetDrawingUnits", "s", "", &HostBusObject::setDrawingUnits},
    {"Orvanta.Application", "SetPdfReplace", "b", "", &HostBusObject::setPdfReplace},
    {"Orvanta.Application", "SetPlotStamp", "s", "", &HostBusObject::setPlotStamp},
    {"Orvanta.Application", "SetRunFolders", "as", "", &HostBusObject::setRunFolders},
    {"Orvanta.Application", "HoldPages", "b", "", &HostBusObject::holdPages},
    {"Orvanta.Application", "DeliverHeldPages", "", "asasasas", nullptr,
     &HostBusObject::deliverHeldPages},
    {"Orvanta.Document", "GetType", "", "i", &HostBusObject::getType},
    {"Orvanta.Document", "GetTitle", "", "s", &HostBusObject::getTitle},
    {"Orvanta.Document", "GetCurrentSheet", "", "o", &HostBusObject::getCurrentSheet},
    {"Orvanta.Document", "SheetPrevious", "", "", &HostBusObject::sheetPrevious},
    {"Orvanta.Document", "SheetNext", "", "", &HostBusObject::sheetNext},
    {"Orvanta.Document", "PrintSetup", "ni", "", &HostBusObject::printSetup},
    {"Orvanta.Document", "PrintOut2", "nnnbsdbs", "", nullptr, &HostBusObject::printOut2},
    {"Orvanta.Sheet", "GetName", "", "s", &HostBusObject::getName},
    {"Orvanta.Sheet", "GetProperties", "", "av", &HostBusObject::getProperties},
    {"Orvanta.Sheet", "GetWarnings", "", "as", &HostBusObject::getWarnings},
};

// The default PDF folder is read from the printer once here; pdfFolder reports it to every caller
// that chose no folder of its own.
HostBusObject::HostBusObject(int dateCode, HostSession& session, jobs::RenderPool& renderers,
                             DwgConverter& dwg, PrintService& printer, TraceLog& trace,
                             QObject* parent)
    : QDBusVirtualObject(parent),
      dateCode_(dateCode),
      session_(session),
      renderers_(renderers),
      dwg_(dwg),
      printer_(printer),
      trace_(trace),
      defaultPdfFolder_(printer.defaultFolder())
{
    // A conversion an open document still reads is kept when the cache is trimmed.
    dwg_.setInUse([this](const QString& dxf) { return session_.reads(dxf); });
}

// Lane work captures this and the printer, so it has to end before the members it uses go; -1
// waits without limit.
HostBusObject::~HostBusObject()
{
    printers_.waitForDone(-1);
}

// Runs work on printers_ in the given lane, off this thread, and hands its result to then through
// a queued call on this object's thread, so then runs between bus messages rather than during
// them. Only std::bad_alloc is caught; the starved value then stands in as the result.
template <typename Result>
void HostBusObject::withPrinters(const QString& lane, std::function<Result(PrintService&)> work,
                                 std::function<void(Result)> then, Result starved)
{
    printers_.run(
        lane, [this, work = std::move(work), then = std::move(then), starved = std::move(starved)] {
            // Held by a shared pointer so the queued lambda stays copyable while then still
            // receives the result by moving it once.
            std::shared_ptr<Result> result;
            try {
                result = std::make_shared<Result>(work(printer_));
            } catch (const std::bad_alloc&) {
                // Nothing may leave this thread: what cannot be done for want of memory is refused.
                result = std::make_shared<Result>(starved);
            }
            // Queued even when the work finishes at once, so then never runs inside the lane's
            // thread or inside the caller of withPrinters.
            QMetaObject::invokeMethod(
                this, [then, result] { then(std::move(*result)); }, Qt::QueuedConnection);
        });
}

// Passes the timeout straight on; the destructor and closeEverySet give -1 to wait without limit.
bool HostBusObject::waitForPrinters(int timeoutMs)
{
    return printers_.waitForDone(timeoutMs);
}

// A linear search of kMembers; an empty interface matches any entry with the name, and the first
// match wins.
const HostBusObject::Member* HostBusObject::findMember(const QString& interface,
                                                       const QString& name)
{
    for (const Member& member : kMembers) {
        if (name == QLatin1String(member.name) &&
            (interface.isEmpty() || interface == QLatin1String(member.interface))) {
            return &member;
        }
    }
    return nullptr;
}

// True only for a known member whose in-signature matches exactly: PrintSetup takes "ni", so a
// call with "ii" is not taken.
bool HostBusObject::takes(const QString& interface, const QString& member, const QString& signature)
{
    const Member* found = findMember(interface, member);
    return found != nullptr && signature == QLatin1String(found->in);
}

// Builds the XML for one interface: one method element per member, each complete type of its
// signatures an arg, so PrintOut2's "nnnbsdbs" gives eight in-args and no out-arg.
QString HostBusObject::introspectInterface(const char* interface)
{
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(QLatin1String(interface));
    for (const Member& member : kMembers) {
        if (QLatin1String(member.interface) != QLatin1String(interface)) {
            continue;
        }
        xml += QStringLiteral("    <method name=\"%1\">\n").arg(QLatin1String(member.name));
        // In-arguments are listed before out-arguments, each with its direction.
        for (const auto& [direction, signature] :
             {std::pair{"in", member.in}, {"out", member.out}}) {
            for (const QString& type : dbus::completeTypes(QLatin1String(signature))) {
                xml += QStringLiteral("      <arg direction=\"%1\" type=\"%2\"/>\n")
                           .arg(QLatin1String(direction), type);
            }
        }
        xml += QStringLiteral("    </method>\n");
    }
    // Signals are listed only under the application interface, since they go to a caller from the
    // application.
    if (QLatin1String(interface) == QLatin1String(kApplicationInterface)) {
        for (const SignalSpec& signal : kSignals) {
            xml += QStringLiteral("    <signal name=\"%1\">\n").arg(QLatin1String(signal.name));
            const QStringList types = dbus::completeTypes(QLatin1String(signal.signature));
            // The count of complete types picks the names: "ss" two, "s" one, "oas" two, never
            // past the two slots of argNames.
            for (qsizetype i = 0; i < types.size(); ++i) {
                xml +=
                    QStringLiteral("      <arg name=\"%1\" type=\"%2\"/>\n")
                        .arg(QLatin1String(signal.argNames[static_cast<std::size_t>(i)]), types[i]);
            }
            xml += QStringLiteral("    </signal>\n");
        }
    }
    return xml + QStringLiteral("  </interface>\n");
}

// Maps a path to its interface and fills in the numbers it carries: "/Documents/4/Sheets/2" gives
// document 4, sheet 2 and the sheet interface; "/Documents/4" gives 4, sheet 0 and the document
// interface; anything else gives null.
const char* HostBusObject::interfaceAt(const QString& path, int* document, int* sheet)
{
    if (path == QLatin1String(kApplicationPath)) {
        return "Orvanta.Application";
    }
    // At most nine digits keep toInt within int, since 999,999,999 is below 2^31; static so the
    // pattern is compiled once.
    static const QRegularExpression pattern(
        QStringLiteral("^/Documents/(\\d{1,9})(?:/Sheets/(\\d{1,9}))?$"));
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch()) {
        return nullptr;
    }
    *document = match.captured(1).toInt();
    *sheet = match.captured(2).toInt();
    return match.hasCaptured(2) ? "Orvanta.Sheet" : "Orvanta.Document";
}

// A path with no object gives an empty string, so Introspect answers with an empty node.
QString HostBusObject::introspect(const QString& path) const
{
    int document = 0;
    int sheet = 0;
    const char* interface = interfaceAt(path, &document, &sheet);
    return interface == nullptr ? QString() : introspectInterface(interface);
}

// Only method calls are taken; other messages go back to Qt. The message is kept in the request
// with a line on its connection, so the answer can come later, after the caller's earlier calls.
bool HostBusObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    receive({message.path(), message.interface(), message.member(), message.signature(),
             message.arguments(), message.service(), message.isReplyRequired(),
             std::make_shared<BusLine>(connection), message, 0});
    // True even for calls refused later: receive answers or queues every method call.
    return true;
}

void HostBusObject::receive(Request request)
{
    // Introspect is answered at once, before the ending check and the queue, even while the caller
    // has a call in progress.
    if (request.member == QLatin1String("Introspect") &&
        (request.interface.isEmpty() ||
         request.interface == QLatin1String("org.freedesktop.DBus.Introspectable"))) {
        request.line->reply(request,
                            {QStringLiteral("<node>\n%1</node>\n").arg(introspect(request.path))},
                            QStringLiteral("s"));
        return;
    }
    // Once closeEverySet has set ending_, every new call except Introspect is refused.
    if (ending_) {
        request.line->refuse(request, kErrorRefused, QStringLiteral("the host is ending"));
        return;
    }
    // Tested before session_.caller creates the record, so callerArrived is emitted once for each
    // new caller.
    const bool first = session_.find(request.caller) == nullptr;
    Caller& caller = session_.caller(request.caller);
    if (first) {
        emit callerArrived(caller.name);
    }
    // A caller's calls are answered strictly in order: a new call waits while one is in progress
    // or others already wait, so it never overtakes them.
    if (caller.busy || !caller.waiting.empty()) {
        // At most kMaxWaitingCalls wait: with 1000 already queued, the next is refused rather than
        // kept.
        if (caller.waiting.size() >= kMaxWaitingCalls) {
            request.line->refuse(request, kErrorRefused,
                                 QStringLiteral("%1 calls of this caller already wait for an "
                                                "answer; wait for them before calling again")
                                     .arg(kMaxWaitingCalls));
            return;
        }
        caller.waiting.push_back(std::move(request));
        return;
    }
    dispatch(request);
}

// Checks in this order: the path names an object, the member exists on that object's interface,
// the signature matches. A long handler marks the caller busy and is answered from its Done; a
// short handler is answered here.
void HostBusObject::dispatch(const Request& request)
{
    const QString& name = request.member;
    int document = 0;
    int sheet = 0;
    const char* expectedInterface = interfaceAt(request.path, &document, &sheet);

    QString errorName;
    Outcome outcome;
    const Member* member = findMember(request.interface, name);
    if (expectedInterface == nullptr) {
        errorName = kErrorUnknownObject;
        outcome.error = QStringLiteral("there is no object %1").arg(request.path);
    } else if (member == nullptr ||
               QLatin1String(member->interface) != QLatin1String(expectedInterface)) {
        errorName = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
        outcome.error =
            QStringLiteral("%1 has no member %2").arg(QLatin1String(expectedInterface), name);
    } else if (request.signature != QLatin1String(member->in)) {
        errorName = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
        outcome.error = QStringLiteral("%1 takes arguments (%2), not (%3)")
                            .arg(name, QLatin1String(member->in), request.signature);
    } else if (member->longHandler != nullptr) {
        // The caller's later calls wait until this one is answered.
        session_.caller(request.caller).busy = true;
        // The call carries the document and sheet numbers interfaceAt read from the path.
        const Call call{document, sheet, request, request.args, request.caller};
        (this->*member->longHandler)(call, [this, request,
                                            out = QLatin1String(member->out)](Outcome done) {
            // A long handler's failure that names no error is refused as kErrorRefused; quitDoc
            // names kErrorNotWritten for a set it could not write.
            answer(request, done.errorName.isEmpty() ? kErrorRefused : done.errorName, done, out);
            // Only after the answer is sent does the caller's next waiting call become due.
            callDone(request.caller);
        });
        return;
    } else {
        const Call call{document, sheet, request, request.args, request.caller};
        outcome = (this->*member->handler)(call);
        errorName = kErrorRefused;
    }
    // For refusals before a member was found, no out-signature is needed since nothing is replied.
    answer(request, errorName, outcome,
           member != nullptr ? QLatin1String(member->out) : QLatin1String());
}

// Every call, answered or not, is recorded in an open trace with its results or its error.
void HostBusObject::answer(const Request& request, const QString& errorName, const Outcome& outcome,
                           const QString& outSignature)
{
    if (trace_.isOpen()) {
        trace_.record(request.path, request.member, request.args, traceResult(outcome.outs),
                      outcome.error);
    }
    // A caller that asked for no reply gets nothing sent, but callHandled is still emitted below.
    if (!request.replyRequired) {
        // Nothing to answer.
    } else if (outcome.error.isEmpty()) {
        request.line->reply(request, outcome.outs, outSignature);
    } else {
        request.line->refuse(request, errorName, outcome.error);
    }
    emit callHandled(request.caller);
}

// Clears the flag dispatch set for a long call. A caller that left during the call gets the
// clean-up callerLeft put off, and its waiting calls are dropped there.
void HostBusObject::callDone(const QString& name)
{
    Caller* caller = session_.find(name);
    if (caller == nullptr) {
        return;
    }
    caller->busy = false;
    if (caller->left) {
        callerLeft(name);
        return;
    }
    // The next call runs on a later turn of the event loop, not nested inside the Done that
    // answered this one.
    if (!caller->waiting.empty()) {
        QMetaObject::invokeMethod(
            this, [this, name] { takeNextCall(name); }, Qt::QueuedConnection);
    }
}

// Checks again, since between the queued call and now another call may have started or the caller
// may have been dropped.
void HostBusObject::takeNextCall(const QString& name)
{
    Caller* caller = session_.find(name);
    if (caller == nullptr || caller->busy || caller->waiting.empty()) {
        return;
    }
    // Moved out before it is popped; dispatch then works on this copy.
    const Request next = std::move(caller->waiting.front());
    caller->waiting.pop_front();
    dispatch(next);
    // One call a turn of the loop: a caller with many calls waiting shares the thread fairly.
    caller = session_.find(name);
    if (caller != nullptr && !caller->busy && !caller->waiting.empty()) {
        QMetaObject::invokeMethod(
            this, [this, name] { takeNextCall(name); }, Qt::QueuedConnection);
    }
}

// The application.

HostBusObject::Outcome HostBusObject::dateCode(const Call&)
{
    // The number given at construction, unchanged for the host's life.
    return {{dateCode_}, {}};
}

// Shared by OpenDoc and OpenDocSilent: calls done with the new document's number, or 0 after
// telling the caller why. A DWG is first converted by dwg_ and its DXF read; any other file is
// read as it is. Units and run folders are taken from the caller now.
void HostBusObject::open(const Call& call, std::function<void(int number)> done)
{
    const QString path = call.args[0].toString();
    const QString caller = call.caller;
    const std::shared_ptr<CallerLine> line = call.request.line;
    const UnnamedUnits units = session_.caller(caller).units;
    const QStringList runFolders = session_.caller(caller).runFolders;
    // A drawing that cannot be opened is said to the caller ahead of the null reference,
    // without another call.
    const auto failed = [path, caller, line, done](const QString& why) {
        qWarning("orvanta-host: cannot load %s: %s", qUtf8Printable(path), qUtf8Printable(why));
        tellCaller(*line, caller, QStringLiteral("LoadFailed"), {path, why});
        done(0);
    };
    // The file a renderer reads: the drawing itself, or the DXF its DWG was converted to;
    // refused says that the renderer refused to read it.
    const auto read = [this, path, units, runFolders, caller, failed, done](
                          const QString& source, std::function<void()> refused) {
        // A new renderer key for each read; a read that does not become a document forgets it, so
        // the renderer holds nothing for it.
        const quint64 key = renderers_.newKey();
        // Read beneath the run's folders where it is in one of them, else beneath its own.
        const QStringList readable =
            runFolders.contains(QFileInfo(source).absolutePath()) ? runFolders : QStringList();
        renderers_.load(
            {key, source, units, readable}, QFileInfo(path).fileName(),
            [this, key, path, source, units, readable, caller, failed, done, refused](
                std::optional<jobs::LoadedReply> loaded, const jobs::JobFailure& failure) {
                // Starts as the renderer's reason; adopt may replace it with its own when it takes
                // no document.
                QString why = failure.words;
                int number = 0;
                if (loaded) {
                    number = session_.adopt(loaded->drawing,
                                            {key, source, loaded->stamp, units, readable},
                                            QFileInfo(path).fileName(), caller, &why);
                }
                // 0 means either the renderer loaded nothing or the session did not adopt what it
                // loaded.
                if (number == 0) {
                    renderers_.forget(key);
                    // Only a renderer's refusal of the file runs refused; a failure of another
                    // kind, or adopt's refusal, leaves a DWG's conversion in place.
                    if (!loaded && failure.kind == jobs::JobFailureKind::Refused && refused) {
                        refused();
                    }
                    failed(why);
                    return;
                }
                done(number);
            });
    };
    // A path without a DWG status is read directly, with no refused step.
    const std::optional<struct stat> dwg = dwgFileStatus(path);
    if (!dwg) {
        read(path, {});
        return;
    }
    // A failed conversion is told to the caller with the converter's words and never reaches a
    // renderer.
    dwg_.convert(path, *dwg,
                 [this, read, failed](std::optional<QString> dxf, const ConversionFault& fault) {
                     if (!dxf) {
                         failed(fault.words);
                         return;
                     }
                     // A conversion the reader refuses is not kept: the next try converts again.
                     read(*dxf, [this, kept = *dxf] { dwg_.discard(kept); });
                 });
}

// Document number 0 becomes the null path "/".
void HostBusObject::openDoc(const Call& call, Done done)
{
    open(call, [done](int number) {
        done({{QVariant::fromValue(number == 0 ? nullPath() : documentPath(number))}, {}});
    });
}

// Answers a document path and an error count; on failure the count given in the third argument
// comes back unchanged.
void HostBusObject::openDocSilent(const Call& call, Done done)
{
    // The caller's variable keeps its value unless a loaded drawing reports errors.
    const int errorsBefore = call.args[2].toInt();
    open(call, [this, done, errorsBefore, caller = call.caller](int number) {
        if (number == 0) {
            done({{QVariant::fromValue(nullPath()), errorsBefore}, {}});
            return;
        }
        // The drawing's own load error count replaces the caller's value once a document is open.
        done({{QVariant::fromValue(documentPath(number)),
               session_.document(number, caller)->drawing.loadErrors},
              {}});
    });
}

// The printer is checked on the caller's lane and becomes the caller's printer only if known; an
// unknown name is refused with the check's reason and leaves the earlier printer in place.
void HostBusObject::activePrinter(const Call& call, Done done)
{
    const QString name = call.args[0].toString();
    struct Checked {
        bool known;
        QString why;
    };
    withPrinters<Checked>(
        call.caller,
        [name](PrintService& printer) {
            // Value-initialised, so known starts false and why empty before the check fills them.
            Checked checked{};
            checked.known = printer.checkPrinter(name, &checked.why);
            return checked;
        },
        [this, name, done, caller = call.caller](Checked checked) {
            if (checked.known) {
                // Later PrintOut2 calls capture this printer when they are asked for.
                session_.caller(caller).printer = name;
            }
            done(checked.known ? Outcome{} : Outcome{{}, checked.why});
        },
        Checked{false, outOfMemory()});
}

// The new folder is opened before the old one is released, so a folder that cannot be used is
// refused and the caller keeps the one it had.
void HostBusObject::setPdfFolder(const Call& call, Done done)
{
    const QString path = call.args[0].toString();
    const QString caller = call.caller;
    // The caller's calls come one at a time: its record holds the folder it used until now.
    const QString before = session_.caller(caller).pdfFolderKey;
    struct Opened {
        std::optional<PrintService::Folder> folder;
        QString why;
    };
    withPrinters<Opened>(
        caller,
        [path, before](PrintService& printer) {
            Opened opened;
            // Runs on the caller's lane, after any of its pages still being delivered into the old
            // folder.
            opened.folder = printer.useFolder(path, &opened.why);
            if (opened.folder) {
                printer.releaseFolder(before);
            }
            return opened;
        },
        [this, caller, done](Opened opened) {
            if (!opened.folder) {
                done({{}, opened.why});
                return;
            }
            Caller& chosen = session_.caller(caller);
            chosen.pdfFolderKey = opened.folder->key;
            // An empty key leaves pdfFolder empty, so PdfFolder reports the default folder for
            // this caller.
            chosen.pdfFolder = opened.folder->key.isEmpty() ? QString() : opened.folder->path;
            done({});
        },
        Opened{std::nullopt, outOfMemory()});
}

HostBusObject::Outcome HostBusObject::pdfFolder(const Call& call)
{
    const QString& chosen = session_.caller(call.caller).pdfFolder;
    // Empty means the caller chose no folder, or chose one with an empty key.
    return {{chosen.isEmpty() ? defaultPdfFolder_ : chosen}};
}

// Only these three names are taken, matched exactly: "MM" or "inches" is refused and the units
// stay as they were.
HostBusObject::Outcome HostBusObject::setDrawingUnits(const Call& call)
{
    const QString name = call.args[0].toString();
    static const QHash<QString, UnnamedUnits> kUnits{
        {QString(), UnnamedUnits::ByDrawing},
        {QStringLiteral("mm"), UnnamedUnits::Millimetres},
        {QStringLiteral("inch"), UnnamedUnits::Inches}};
    const auto units = kUnits.constFind(name);
    if (units == kUnits.cend()) {
        return {{}, QStringLiteral("the units must be \"mm\", \"inch\" or empty")};
    }
    session_.caller(call.caller).units = *units;
    return {};
}

HostBusObject::Outcome HostBusObject::setPdfReplace(const Call& call)
{
    // Later pages this caller prints take this flag when PrintOut2 builds them.
    session_.caller(call.caller).replacesPdfFiles = call.args[0].toBool();
    return {};
}

// The whole list is checked before any of it is kept: a folder that is not absolute or is too long
// refuses the call and leaves the earlier folders in place.
HostBusObject::Outcome HostBusObject::setRunFolders(const Call& call)
{
    const QStringList folders = call.args[0].toStringList();
    if (folders.size() > jobs::kMaxReadableFolders) {
        return {{},
                QStringLiteral("a run names at most %1 folders").arg(jobs::kMaxReadableFolders)};
    }
    QStringList clean;
    for (const QString& folder : folders) {
        if (!QDir::isAbsolutePath(folder) || folder.size() > kMaxPathCharacters) {
            return {{}, QStringLiteral("a run's folders are absolute paths")};
        }
        // Cleaned so that open can compare them with a file's folder: "/a/b/../c/" becomes "/a/c".
        clean << QDir::cleanPath(folder);
    }
    // After cleaning, "/a" and "/a/" are one folder and are kept once.
    clean.removeDuplicates();
    session_.caller(call.caller).runFolders = clean;
    return {};
}

// Turning holding on keeps this caller's later pages; turning it off hands every page held so far
// to its printer at once.
HostBusObject::Outcome HostBusObject::holdPages(const Call& call)
{
    Caller& caller = session_.caller(call.caller);
    caller.holdsPages = call.args[0].toBool();
    if (!caller.holdsPages) {
        handOnHeld(caller, call.request.line);
    }
    return {};
}

// Hands on every held page, then queues an empty job on the same lane. Lane jobs run in order and
// their results come back in that order, so this answer is built after every delivery's result is
// recorded. It answers four lists: failed sheets and their reasons, warned sheets and their
// warnings.
void HostBusObject::deliverHeldPages(const Call& call, Done done)
{
    handOnHeld(session_.caller(call.caller), call.request.line);
    // A lane hands its pages on one after another: the answer comes behind the last of them.
    withPrinters<int>(
        call.caller, [](PrintService&) { return 0; },
        [this, name = call.caller, done](int) {
            Caller* caller = session_.find(name);
            // Taking the results empties them, so the next call reports only later deliveries; a
            // caller no longer known gets four empty lists.
            const HeldOutcome outcome =
                caller ? std::exchange(caller->delivered, {}) : HeldOutcome{};
            done(
                {{outcome.failedSheets, outcome.failures, outcome.warnedSheets, outcome.warnings}});
        },
        0);
}

// Empties the caller's held list at once and queues each page on the caller's lane. Results go
// into caller.delivered for DeliverHeldPages: one failed sheet per failed page, one warned sheet
// entry per warning, so sheet "A1" with two warnings appears twice. A null line sends no
// FileWritten signals.
void HostBusObject::handOnHeld(Caller& caller, const std::shared_ptr<CallerLine>& line)
{
    for (HeldPage& held : std::exchange(caller.held, {})) {
        // The pages stop counting as held as soon as they are queued, not when delivered.
        heldBytes_ -= held.page.pdf.size();
        // Copied out before the page is moved into the delivery job.
        const int document = held.page.document;
        const QString sheetName = held.page.sheetName;
        withPrinters<Delivered>(
            caller.name,
            [printer = held.printer, page = std::move(held.page)](PrintService& printers) {
                return deliverPage(printers, printer, page);
            },
            [this, name = caller.name, line, document, sheetName, sheetIndex = held.sheetIndex,
             warnings = held.warnings](const Delivered& delivered) {
                // Files written are told even for a page whose delivery failed, as in printOut2.
                if (line) {
                    tellWritten(*line, name, delivered.delivery.written);
                }
                Caller* owner = session_.find(name);
                // A caller dropped meanwhile has no record to keep results in; they are discarded.
                if (owner == nullptr) {
                    return;
                }
                // A failed page keeps no warnings and is reported once, with its reason.
                if (!delivered.failure.isEmpty()) {
                    owner->delivered.failedSheets << sheetName;
                    owner->delivered.failures << delivered.failure;
                    return;
                }
                for (const QString& warning :
                     keepWarnings(session_, name, document, sheetIndex, warnings, delivered)) {
                    owner->delivered.warnedSheets << sheetName;
                    owner->delivered.warnings << warning;
                }
            },
            Delivered{outOfMemory(), {}});
    }
}

HostBusObject::Outcome HostBusObject::setPlotStamp(const Call& call)
{
    const QString stamp = call.args[0].toString();
    // Size is checked in UTF-16 code units; an empty stamp turns stamping off, since printOut2
    // stamps only when it is non-empty.
    if (stamp.size() > kMaxStampCharacters) {
        return {
            {},
            QStringLiteral("a plot stamp holds at most %1 characters").arg(kMaxStampCharacters)};
    }
    session_.caller(call.caller).plotStamp = stamp;
    return {};
}

HostBusObject::Outcome HostBusObject::peerAddress(const Call&)
{
    // An empty address is refused rather than answered as an empty string.
    if (peerAddress_.isEmpty()) {
        return {{}, QStringLiteral("the host takes no direct connections")};
    }
    return {{peerAddress_}};
}

// Held pages are handed on first, on the same lane, so they join their set before closeSet takes
// it. The document is found by title among the caller's own; the answer comes only once its PDF
// set is written or has failed.
void HostBusObject::quitDoc(const Call& call, Done done)
{
    // What it holds goes into its sets before any is bound.
    if (Caller* caller = session_.find(call.caller)) {
        handOnHeld(*caller, call.request.line);
    }
    const QString title = call.args[0].toString();
    OpenDocument closed;
    // 0 means no open document of this caller has the title.
    const int number = session_.quit(title, call.caller, &closed);
    if (number == 0) {
        done({{}, QStringLiteral("no open document is titled \"%1\"").arg(title)});
        return;
    }
    // The renderer no longer needs the drawing once the document is closed.
    renderers_.forget(closed.source.key);
    // Answered once the document's PDF set is written, so that a caller that closes its
    // documents and leaves finds the file there, and hears when it could not be written.
    closeSet(
        call.caller, number,
        [title, done, caller = call.caller, line = call.request.line](const QString& why,
                                                                      const QString& file) {
            // A set with no pages is taken as written with an empty file, which tellWritten skips,
            // so the caller gets no signal.
            if (why.isEmpty()) {
                tellWritten(*line, caller, {file});
                done({});
                return;
            }
            done({{},
                  QStringLiteral("the PDF set of \"%1\" could not be written: %2").arg(title, why),
                  kErrorNotWritten});
        });
}

// Takes the document's set on the lane, after the lane's earlier deliveries. No set reports
// takeSet's reason; a set with no pages succeeds with no file; otherwise its pages are moved into
// a bind request.
void HostBusObject::closeSet(const QString& lane, int document,
                             std::function<void(QString why, QString file)> done)
{
    struct Taken {
        std::optional<PdfSetPrinter::SetToBind> set;
        QString why;
    };
    withPrinters<Taken>(
        lane,
        [document](PrintService& printer) {
            Taken taken;
            taken.set = printer.takeSet(document, &taken.why);
            return taken;
        },
        [this, lane, document, done](Taken taken) {
            // No set and an empty set are told apart by the optional: only a missing set carries a
            // reason.
            if (!taken.set || taken.set->pages.empty()) {
                done(taken.set ? QString() : taken.why, QString());
                return;
            }
            jobs::BindRequest request{taken.set->title, {}};
            for (PdfSetPrinter::SetSheet& page : taken.set->pages) {
                request.pages.append({page.sheetName, std::move(page.pdf)});
            }
            bindSet(lane, document, std::move(request), kBindAttempts, std::move(done));
        },
        Taken{std::nullopt, outOfMemory()});
}

// Binds the pages through the renderers, then stores the bound PDF on the lane; done gets the
// reason or the file written.
void HostBusObject::bindSet(const QString& lane, int document, jobs::BindRequest request,
                            int attempts, std::function<void(QString why, QString file)> done)
{
    struct Stored {
        QString why;
        QString file;
    };
    // A copy of the pages, so a retry has them after the first renderer was lost with its request.
    const jobs::BindRequest kept = request;
    renderers_.bind(request, [this, lane, document, kept, attempts, done](
                                 std::optional<QByteArray> bound, const jobs::JobFailure& failure) {
        // A renderer lost while binding loses nothing: another binds the pages kept.
        const bool rendererLost = failure.kind != jobs::JobFailureKind::Refused &&
                                  failure.kind != jobs::JobFailureKind::HostEnding;
        // Only a renderer that was lost is retried: with kBindAttempts at 2, a lost renderer gets
        // one retry, and a second loss fails with the binding dropped.
        if (!bound && rendererLost && attempts > 1) {
            bindSet(lane, document, kept, attempts - 1, done);
            return;
        }
        withPrinters<Stored>(
            lane,
            [document, pdf = std::move(bound), why = failure.words](PrintService& printer) {
                // A bind that failed drops the document's binding and reports the renderer's
                // reason.
                if (!pdf) {
                    printer.dropBinding(document);
                    return Stored{why, {}};
                }
                Stored stored;
                // storeBound either gives the file written or leaves a reason in stored.why.
                if (const std::optional<QString> file =
                        printer.storeBound(document, *pdf, &stored.why)) {
                    stored.file = *file;
                }
                return stored;
            },
            [done](const Stored& stored) { done(stored.why, stored.file); },
            Stored{outOfMemory(), {}});
    });
}

// Ends a caller's part in the session: held pages printed, its documents closed and their sets
// bound, its folder released and its record dropped. A caller with a call in progress is only
// marked, and callDone runs this again once that call is answered.
void HostBusObject::callerLeft(const QString& name)
{
    Caller* caller = session_.find(name);
    if (caller == nullptr) {
        return;
    }
    // Its pending calls are dropped with no answer, since no one is left to take one.
    if (caller->busy) {
        // Its page in progress joins its set first; the rest of its calls have no one to answer.
        caller->waiting.clear();
        caller->left = true;
        return;
    }
    // What it printed and held prints, as it would have had it not held it.
    handOnHeld(*caller, nullptr);
    // It will close nothing more: its documents are closed now, and their PDF sets bound.
    for (const int document : session_.openedBy(name)) {
        OpenDocument closed;
        session_.close(document, &closed);
        renderers_.forget(closed.source.key);
        closeSet(name, document, [document](const QString& why, const QString&) {
            if (!why.isEmpty()) {
                qWarning("orvanta-host: the PDF set of document %d could not be written: %s",
                         document, qUtf8Printable(why));
            }
        });
    }
    // Its folder is let go once what it printed there is written.
    printers_.run(name, [this, folder = caller->pdfFolderKey] { printer_.releaseFolder(folder); });
    // Dropped before the lane's work ends; results coming back afterwards find no caller and are
    // skipped.
    session_.drop(name);
}

// Makes the host refuse new calls, hands on every held page, then binds every set still open; done
// runs once, after the last set is written or has failed, or at once when none is open.
void HostBusObject::closeEverySet(std::function<void()> done)
{
    ending_ = true;
    // Pages callers held join their sets before the sets are taken to be bound.
    bool handedOn = false;
    // ending_ is set before this, so no call can add held pages while they are handed on.
    for (const QString& name : session_.callerNames()) {
        Caller& caller = *session_.find(name);
        handedOn = handedOn || !caller.held.empty();
        handOnHeld(caller, nullptr);
    }
    // Held pages go on their callers' lanes while openSets runs on the empty lane, so waiting here
    // makes sure the pages have joined their sets before those sets are listed.
    if (handedOn) {
        printers_.waitForDone(-1);
    }
    withPrinters<std::vector<int>>(
        QString(), [](PrintService& printer) { return printer.openSets(); },
        [this, done](std::vector<int> documents) {
            if (documents.empty()) {
                done();
                return;
            }
            // Shared by every set's callback; the one that brings it to 0 calls done.
            auto left = std::make_shared<std::size_t>(documents.size());
            for (const int document : documents) {
                closeSet(
                    QString(), document,
                    [document, left, done](const QString& why, const QString&) {
                        if (!why.isEmpty()) {
                            qWarning(
                                "orvanta-host: the PDF set of document %d could not be written: %s",
                                document, qUtf8Printable(why));
                        }
                        if (--*left == 0) {
                            done();
                        }
                    });
            }
        },
        std::vector<int>{});
}

// Documents.

OpenDocument* HostBusObject::documentOf(const Call& call, Outcome* refusal)
{
    // The document must be open for this caller; a number open for another caller is refused as
    // not open.
    OpenDocument* document = session_.document(call.document, call.caller);
    if (document == nullptr) {
        *refusal = {{}, QStringLiteral("document %1 is not open").arg(call.document)};
    }
    return document;
}

HostBusObject::Outcome HostBusObject::getType(const Call& call)
{
    Outcome outcome;
    if (const OpenDocument* document = documentOf(call, &outcome)) {
        outcome.outs = {document->drawing.type};
    }
    return outcome;
}

HostBusObject::Outcome HostBusObject::getTitle(const Call& call)
{
    Outcome outcome;
    if (const OpenDocument* document = documentOf(call, &outcome)) {
        outcome.outs = {document->title};
    }
    return outcome;
}

HostBusObject::Outcome HostBusObject::getCurrentSheet(const Call& call)
{
    Outcome outcome;
    if (const OpenDocument* document = documentOf(call, &outcome)) {
        outcome.outs = {QVariant::fromValue(sheetPath(call.document, document->currentSheet))};
    }
    return outcome;
}

HostBusObject::Outcome HostBusObject::sheetPrevious(const Call& call)
{
    Outcome outcome;
    if (OpenDocument* document = documentOf(call, &outcome)) {
        // Stays at the first sheet when already there.
        document->currentSheet = std::max(0, document->currentSheet - 1);
    }
    return outcome;
}

HostBusObject::Outcome HostBusObject::sheetNext(const Call& call)
{
    Outcome outcome;
    if (OpenDocument* document = documentOf(call, &outcome)) {
        // A drawing with no sheets gives -1 here, and the outer max keeps the current sheet at 0;
        // with three sheets, sheet 2 stays 2.
        const int last = static_cast<int>(document->drawing.sheets.size()) - 1;
        document->currentSheet = std::max(0, std::min(last, document->currentSheet + 1));
    }
    return outcome;
}

// Sets one part of the document's page setup; a value not accepted refuses the call and leaves the
// setup unchanged.
HostBusObject::Outcome HostBusObject::printSetup(const Call& call)
{
    Outcome outcome;
    OpenDocument* document = documentOf(call, &outcome);
    if (document == nullptr) {
        return outcome;
    }
    // The selector comes as an int16, signature "n".
    const int selector = call.args[0].value<short>();
    const int value = call.args[1].toInt();
    PageSetup& setup = document->setup;
    if (selector == kSelectPaper) {
        const auto paper = static_cast<PaperCode>(value);
        if (!isKnownPaper(paper)) {
            return {{}, QStringLiteral("paper code %1 is not known").arg(value)};
        }
        setup.paperCode = paper;
    } else if (selector == kSelectOrientation) {
        const auto orientation = static_cast<OrientationCode>(value);
        if (!isKnownOrientation(orientation)) {
            return {{},
                    QStringLiteral("orientation %1 is not known (0 as the sheet stands, 1 "
                                   "portrait, 2 landscape)")
                        .arg(value)};
        }
        setup.orientationCode = orientation;
    } else if (selector == kSelectPaperWidth || selector == kSelectPaperLength) {
        // In tenths of a millimetre, as printers' own settings give a paper they list.
        const double mm = value / 10.0;
        // In tenths of a millimetre: 2100 means 210 mm, checked against the range the host prints.
        if (!isPrintablePaperSide(mm)) {
            return {{},
                    QStringLiteral("a paper side of %1 mm is not one the host prints on "
                                   "(%2 mm to %3 mm)")
                        .arg(mm)
                        .arg(kSmallestPageMm)
                        .arg(kLargestPageMm)};
        }
        if (selector == kSelectPaperWidth) {
            setup.userPaperMm.setWidth(mm);
        } else {
            setup.userPaperMm.setHeight(mm);
        }
    } else {
        return {{},
                QStringLiteral("print setup selector %1 is not known (0 paper, 1 "
                               "orientation, 2 paper width, 3 paper length)")
                    .arg(selector)};
    }
    return {};
}

// Checks, in order, the open document, scale (argument 5), copies (argument 2), current sheet and
// any user paper size, then draws the sheet. A holding caller's page is kept for later; otherwise
// it is delivered and the answer waits for the printer.
void HostBusObject::printOut2(const Call& call, Done done)
{
    Outcome refusal;
    const OpenDocument* document = documentOf(call, &refusal);
    if (document == nullptr) {
        done(refusal);
        return;
    }
    const double scale = call.args[5].toDouble();
    // NaN, infinity and negatives are refused; 0 means fit.
    if (!std::isfinite(scale) || scale < 0.0) {
        done({{}, QStringLiteral("the scale must be 0 (fit) or a positive number")});
        return;
    }
    // 0 asks for the one copy a caller that says nothing gets.
    const int copies = std::max(1, call.args[2].toInt());
    if (call.args[2].toInt() < 0 || copies > kMaxCopies) {
        done({{}, QStringLiteral("the number of copies must be from 1 to %1").arg(kMaxCopies)});
        return;
    }
    // The current sheet is checked again, as it is an index into the drawing's sheets.
    if (document->currentSheet < 0 || document->currentSheet >= document->drawing.sheets.size()) {
        done({{}, QStringLiteral("document %1 has no sheet to print").arg(call.document)});
        return;
    }
    PageSetup setup = document->setup;
    setup.scale = scale;
    // A user paper needs both its width and length set through PrintSetup before it prints.
    if (setup.paperCode == PaperCode::UserSize &&
        !paperSizePt(setup.paperCode, setup.userPaperMm)) {
        done({{}, QStringLiteral("the document's paper has no width and length set")});
        return;
    }
    // The printer active when the page was asked for, whatever is chosen while it is drawn.
    const SheetSummary& sheet = document->drawing.sheets[document->currentSheet];
    // Filled in now with the title, sheet name, the caller's printer, scale, time and login name,
    // so the stamp shows when the page was asked for.
    const Caller& stamping = session_.caller(call.caller);
    const QString stamp =
        stamping.plotStamp.isEmpty()
            ? QString()
            : filledStamp(stamping.plotStamp, {document->title, sheet.name, stamping.printer, scale,
                                               QDateTime::currentDateTime(), loginName()});
    const jobs::DrawRequest request{document->source, document->currentSheet, document->title,
                                    setup, stamp};
    // No size for the sheet with this setup means its paper or orientation is not known.
    const std::optional<QSizeF> pageSize = printedPageSizePt(sheet.sizeMm, setup);
    if (!pageSize) {
        done({{}, QStringLiteral("the document's paper or orientation is not known")});
        return;
    }
    const Caller& caller = session_.caller(call.caller);
    PrintedPage page;
    page.document = call.document;
    page.documentTitle = document->title;
    page.sheetName = sheet.name;
    page.pageSizePt = *pageSize;
    page.scale = scale;
    // The folder key and the replace flag are the caller's as of now, so later SetPdfFolder or
    // SetPdfReplace calls do not change this page.
    page.folder = caller.pdfFolderKey;
    page.replaceExisting = caller.replacesPdfFiles;
    page.copies = copies;
    const int sheetIndex = document->currentSheet;
    renderers_.draw(
        request, sheet.name,
        [this, page, printer = caller.printer, done, caller = call.caller, line = call.request.line,
         sheetIndex](std::optional<QByteArray> pdf, const jobs::JobFailure& failure,
                     const QStringList& warnings) mutable {
            // A drawing that failed refuses the call with the renderer's reason.
            if (!pdf) {
                done({{}, failure.words});
                return;
            }
            page.pdf = std::move(*pdf);
            // The drawing's warnings are kept at once; a delivery that prints replaces them with
            // drawing and printer warnings together.
            if (OpenDocument* drawn = session_.document(page.document, caller)) {
                drawn->printWarnings.insert(sheetIndex, warnings);
            }
            if (Caller* holder = session_.find(caller); holder && holder->holdsPages) {
                // Past kMaxHeldBytes across all callers, this caller's own held pages are handed
                // on before the new one is held.
                if (heldBytes_ + page.pdf.size() > kMaxHeldBytes) {
                    handOnHeld(*holder, line);
                }
                heldBytes_ += page.pdf.size();
                holder->held.push_back({std::move(page), printer, sheetIndex, warnings});
                // A held page is answered at once; its FileWritten signals come when it is handed
                // on, and its failures and warnings through DeliverHeldPages.
                done({});
                return;
            }
            withPrinters<Delivered>(
                caller,
                [printer, page = std::move(page)](PrintService& printers) {
                    return deliverPage(printers, printer, page);
                },
                [this, done, caller, line, warnings, document = page.document,
                 sheetIndex](const Delivered& delivered) {
                    // The written files are told before the answer, failure or not.
                    tellWritten(*line, caller, delivered.delivery.written);
                    if (delivered.failure.isEmpty()) {
                        // Warnings are kept and signalled only for a page that printed.
                        tellWarnings(*line, caller, document, sheetIndex,
                                     keepWarnings(session_, caller, document, sheetIndex, warnings,
                                                  delivered));
                    }
                    done(delivered.failure.isEmpty() ? Outcome{} : Outcome{{}, delivered.failure});
                },
                Delivered{outOfMemory(), {}});
        });
}

// Sheets.

const SheetSummary* HostBusObject::sheetOf(const Call& call, Outcome* refusal)
{
    // Sheet numbers in paths count from 1: "/Documents/2/Sheets/0" or a number past the last sheet
    // is refused.
    const OpenDocument* document = documentOf(call, refusal);
    if (document == nullptr) {
        return nullptr;
    }
    if (call.sheet < 1 || call.sheet > document->drawing.sheets.size()) {
        *refusal = {
            {}, QStringLiteral("document %1 has no sheet %2").arg(call.document).arg(call.sheet)};
        return nullptr;
    }
    return &document->drawing.sheets[call.sheet - 1];
}

HostBusObject::Outcome HostBusObject::getName(const Call& call)
{
    Outcome outcome;
    if (const SheetSummary* sheet = sheetOf(call, &outcome)) {
        outcome.outs = {sheet->name};
    }
    return outcome;
}

HostBusObject::Outcome HostBusObject::getWarnings(const Call& call)
{
    Outcome outcome;
    if (sheetOf(call, &outcome) != nullptr) {
        const OpenDocument* document = session_.document(call.document, call.caller);
        // A sheet never printed has no entry and gives an empty list.
        outcome.outs = {document->printWarnings.value(call.sheet - 1)};
    }
    return outcome;
}

HostBusObject::Outcome HostBusObject::getProperties(const Call& call)
{
    Outcome outcome;
    if (const SheetSummary* sheet = sheetOf(call, &outcome)) {
        // The sheet's size code as an integer, then its width and length in millimetres, sent as
        // one variant list.
        const QVariantList properties{toInt(sheet->sizeCode), sheet->sizeMm.width(),
                                      sheet->sizeMm.height()};
        outcome.outs = {QVariant::fromValue(properties)};
    }
    return outcome;
}

}  // namespace orvanta
