#pragma once

#include <QDBusVirtualObject>
#include <QJsonValue>
#include <QVariantList>

#include "host_session.h"
#include "print_service.h"
#include "trace_log.h"

namespace orvanta {

inline constexpr char kServiceName[] = "Orvanta.Application";
inline constexpr char kApplicationPath[] = "/Application";
inline constexpr char kDocumentsPath[] = "/Documents";
inline constexpr char kApplicationInterface[] = "Orvanta.Application";

// Answers every call to /Application, /Documents/N and /Documents/N/Sheets/M. Calls are checked
// against the interface's signatures by hand, so that a caller's mistake gets an error reply
// and never reaches the session.
class HostBusObject : public QDBusVirtualObject {
    Q_OBJECT

public:
    HostBusObject(int dateCode, HostSession& session, PrintService& printer, TraceLog& trace,
                  QObject* parent = nullptr);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

signals:
    void callHandled();

private:
    struct Outcome {
        QVariantList outs;
        QString error;  // empty when the call succeeded
    };

    Outcome callApplication(const QString& member, const QVariantList& args,
                            const QDBusMessage& message, const QDBusConnection& connection);
    Outcome callDocument(int number, const QString& member, const QVariantList& args);
    Outcome callSheet(int number, int position, const QString& member);

    int dateCode_;
    HostSession& session_;
    PrintService& printer_;
    TraceLog& trace_;
};

}  // namespace orvanta
