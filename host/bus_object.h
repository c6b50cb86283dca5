// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QJsonValue>
#include <QVariantList>

#include "host_session.h"
#include "print_service.h"
#include "trace_log.h"

namespace orvanta {

inline constexpr QLatin1StringView kServiceName("Orvanta.Application");
inline constexpr QLatin1StringView kApplicationPath("/Application");
inline constexpr QLatin1StringView kDocumentsPath("/Documents");
inline constexpr QLatin1StringView kApplicationInterface("Orvanta.Application");

// Answers every call to /Application, /Documents/N and /Documents/N/Sheets/M from one table of
// members, each with its signatures and its handler; a caller's mistake gets an error reply and
// never reaches the session.
//
// A virtual object rather than an exported QObject per interface: documents and sheets are
// addressed by paths computed from the session, and a document that is closed or was never
// opened must still answer with the interface's own refusal, not the bus's "unknown object";
// and every call is traced, even one with the wrong arguments, which Qt's own dispatcher would
// answer before any object saw it.
class HostBusObject : public QDBusVirtualObject {
    Q_OBJECT

public:
    HostBusObject(int dateCode, HostSession& session, PrintService& printer, TraceLog& trace,
                  QObject* parent = nullptr);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

signals:
    // A call was answered; caller is the bus name it came from.
    void callHandled(const QString& caller);

private:
    struct Outcome {
        QVariantList outs;
        QString error;  // empty when the call succeeded
    };
    // One call, with the document and sheet numbers its path names.
    struct Call {
        int document;
        int sheet;
        const QVariantList& args;
        const QDBusMessage& message;
        const QDBusConnection& connection;
    };
    using Handler = Outcome (HostBusObject::*)(const Call&);
    struct Member {
        const char* interface;
        const char* name;
        const char* in;   // argument signature
        const char* out;  // reply signature
        Handler handler;
    };
    static const Member kMembers[];

    static const Member* findMember(const QString& interface, const QString& name);
    static QString introspectInterface(const char* interface);
    // The interface of the object at path, with the document and sheet numbers it names; null
    // where there is no object.
    static const char* interfaceAt(const QString& path, int* document, int* sheet);

    Outcome dateCode(const Call& call);
    Outcome openDoc(const Call& call);
    Outcome openDocSilent(const Call& call);
    Outcome activePrinter(const Call& call);
    Outcome quitDoc(const Call& call);
    Outcome getType(const Call& call);
    Outcome getTitle(const Call& call);
    Outcome getCurrentSheet(const Call& call);
    Outcome sheetPrevious(const Call& call);
    Outcome sheetNext(const Call& call);
    Outcome printSetup(const Call& call);
    Outcome printOut2(const Call& call);
    Outcome getName(const Call& call);
    Outcome getProperties(const Call& call);

    // The document the call's path names, or null with the refusal.
    OpenDocument* documentOf(const Call& call, Outcome* refusal);
    // The sheet the call's path names, or null with the refusal.
    const Sheet* sheetOf(const Call& call, Outcome* refusal);
    // Loads the file: the document's number, or 0 after telling the caller why.
    int open(const Call& call);

    int dateCode_;
    HostSession& session_;
    PrintService& printer_;
    TraceLog& trace_;
};

}  // namespace orvanta
