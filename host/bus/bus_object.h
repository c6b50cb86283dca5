// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QJsonValue>
#include <QList>
#include <QVariantList>

#include <functional>

#include "bus/caller_line.h"
#include "bus/trace_log.h"
#include "convert/dwg_converter.h"
#include "destinations/print_service.h"
#include "destinations/printer_lanes.h"
#include "jobs/render_pool.h"
#include "session/host_session.h"

namespace orvanta {

inline constexpr QLatin1StringView kServiceName("Orvanta.Application");
inline constexpr QLatin1StringView kApplicationPath("/Application");
inline constexpr QLatin1StringView kDocumentsPath("/Documents");
inline constexpr QLatin1StringView kApplicationInterface("Orvanta.Application");

// Answers every call to /Application, /Documents/N and /Documents/N/Sheets/M, on the bus or
// from a caller connected directly, from one table of members, each with its signatures and its
// handler; a caller's mistake gets an error reply and never reaches the session.
//
// Nothing that can take long happens on the bus's thread: drawings are read and pages drawn by
// the renderer processes, and the printers (the print system, the PDF folder, PDF sets) are
// asked on a thread of their own. Meanwhile the host answers other callers; each caller's calls
// are still answered in the order it made them, a call waiting while an earlier one of the same
// caller is in progress, and taken up from the event loop once that one is answered, never
// inside it. A caller may keep a bounded number of calls waiting; past that its calls are
// refused.
//
// A virtual object rather than an exported QObject per interface: documents and sheets are
// addressed by paths computed from the session, and a document that is closed or was never
// opened must still answer with the interface's own refusal, not the bus's "unknown object";
// and every call is traced, even one with the wrong arguments, which Qt's own dispatcher would
// answer before any object saw it.
class HostBusObject : public QDBusVirtualObject {
    Q_OBJECT

public:
    HostBusObject(int dateCode, HostSession& session, jobs::RenderPool& renderers,
                  DwgConverter& dwg, PrintService& printer, TraceLog& trace,
                  QObject* parent = nullptr);
    ~HostBusObject() override;

    // The caller left the bus, or ended its direct connection: the PDF sets of its documents are
    // bound, as it will close nothing more.
    void callerLeft(const QString& caller);
    // The address at which callers may connect to the host directly, as PeerAddress tells it;
    // empty where they cannot.
    void setPeerAddress(const QString& address) { peerAddress_ = address; }
    // Takes a call from the bus or from a direct connection.
    void receive(Request request);
    // The host is ending: calls that come now are refused, and every PDF set still open is
    // bound; done runs once all are written.
    void closeEverySet(std::function<void()> done);
    // Waits for the printers' thread, at most timeoutMs: whether it is idle.
    bool waitForPrinters(int timeoutMs);

    // Whether a member of this interface (any, where it is empty) takes arguments of this
    // signature: only then are a call's arguments worth reading.
    static bool takes(const QString& interface, const QString& member, const QString& signature);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

signals:
    // A call was answered; caller is the bus name it came from, or its direct connection's.
    void callHandled(const QString& caller);
    // A caller made its first call: from now on, it is watched for leaving.
    void callerArrived(const QString& caller);

private:
    struct Outcome {
        Outcome() = default;
        Outcome(QVariantList outs, QString error = {}, QString errorName = {})
            : outs(std::move(outs)), error(std::move(error)), errorName(std::move(errorName))
        {}
        QVariantList outs;
        QString error;      // empty when the call succeeded
        QString errorName;  // of a refusal other than the usual one
    };
    // One call, with the document and sheet numbers its path names.
    struct Call {
        int document;
        int sheet;
        const Request& request;
        const QVariantList& args;
        const QString& caller;
    };
    using Handler = Outcome (HostBusObject::*)(const Call&);
    // A handler whose outcome comes later: it calls done with it, on the bus's thread.
    using Done = std::function<void(Outcome)>;
    using LongHandler = void (HostBusObject::*)(const Call&, Done);
    struct Member {
        const char* interface;
        const char* name;
        const char* in;   // argument signature
        const char* out;  // reply signature
        Handler handler;
        LongHandler longHandler = nullptr;  // set, in place of handler, for long work
    };
    static const Member kMembers[];

    static const Member* findMember(const QString& interface, const QString& name);
    static QString introspectInterface(const char* interface);
    // The interface of the object at path, with the document and sheet numbers it names; null
    // where there is no object.
    static const char* interfaceAt(const QString& path, int* document, int* sheet);

    Outcome dateCode(const Call& call);
    void openDoc(const Call& call, Done done);
    void openDocSilent(const Call& call, Done done);
    void activePrinter(const Call& call, Done done);
    void quitDoc(const Call& call, Done done);
    void setPdfFolder(const Call& call, Done done);
    Outcome pdfFolder(const Call& call);
    Outcome peerAddress(const Call& call);
    Outcome setDrawingUnits(const Call& call);
    Outcome setPdfReplace(const Call& call);
    Outcome setPlotStamp(const Call& call);
    Outcome holdPages(const Call& call);
    Outcome setRunFolders(const Call& call);
    void deliverHeldPages(const Call& call, Done done);
    // Hands the caller's held pages to their printers, in order; what becomes of them is kept
    // for it to ask, and the files they went into are told on line, where it still has one.
    void handOnHeld(Caller& caller, const std::shared_ptr<CallerLine>& line);
    Outcome getType(const Call& call);
    Outcome getTitle(const Call& call);
    Outcome getCurrentSheet(const Call& call);
    Outcome sheetPrevious(const Call& call);
    Outcome sheetNext(const Call& call);
    Outcome printSetup(const Call& call);
    void printOut2(const Call& call, Done done);
    Outcome getName(const Call& call);
    Outcome getProperties(const Call& call);
    Outcome getWarnings(const Call& call);

    // The document the call's path names, or null with the refusal.
    OpenDocument* documentOf(const Call& call, Outcome* refusal);
    // The sheet the call's path names, or null with the refusal.
    const SheetSummary* sheetOf(const Call& call, Outcome* refusal);
    // Loads the file off the bus's thread, then gives done the document's number, or 0 after
    // telling the caller why.
    void open(const Call& call, std::function<void(int number)> done);
    // Runs work with the printers, in the lane of the caller it is for, and then, with its
    // result, on the bus's thread; work that fails for want of memory gives starved instead.
    template <typename Result>
    void withPrinters(const QString& lane, std::function<Result(PrintService&)> work,
                      std::function<void(Result)> then, Result starved);
    // Binds the document's PDF set, if it printed one, and writes it; done gets the reason when
    // that failed, else the file written (empty when there was no set).
    void closeSet(const QString& lane, int document,
                  std::function<void(QString why, QString file)> done);
    // Has a renderer bind the set's pages and writes the set; a renderer lost on the way leaves
    // the pages to another, while attempts last.
    void bindSet(const QString& lane, int document, jobs::BindRequest request, int attempts,
                 std::function<void(QString why, QString file)> done);
    // Handles one call, now: answers it, or starts its long work.
    void dispatch(const Request& request);
    // Answers the call; outSignature types the values of a reply.
    void answer(const Request& request, const QString& errorName, const Outcome& outcome,
                const QString& outSignature);
    // The caller's call in progress was answered: its next waiting call is taken from the event
    // loop.
    void callDone(const QString& caller);
    // Takes the caller's next waiting call, when none of its calls is in progress.
    void takeNextCall(const QString& caller);

    int dateCode_;
    HostSession& session_;
    jobs::RenderPool& renderers_;
    DwgConverter& dwg_;
    PrintService& printer_;  // used on the printers' thread only
    TraceLog& trace_;
    QString defaultPdfFolder_;  // the host's own, where no caller chose another
    QString peerAddress_;
    bool ending_ = false;
    qint64 heldBytes_ = 0;  // every caller's held pages together
    // A lane a caller, so that its pages reach their printers in the order they were printed.
    PrinterLanes printers_;
};

}  // namespace orvanta
