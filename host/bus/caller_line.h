// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

#include <memory>

namespace orvanta {

class CallerLine;

// One call as it arrived, on the bus or on a direct connection.
struct Request {
    QString path;
    QString interface;
    QString member;
    QString signature;
    QVariantList args;
    QString caller;  // its bus name, or the name of its direct connection
    bool replyRequired = true;
    std::shared_ptr<CallerLine> line;  // where its answer and its caller's signals go
    QDBusMessage message;              // the call itself, where it came on the bus
    quint32 serial = 0;                // its number, where it came directly
};

// Where a caller's answers and the application's signals to it go.
class CallerLine {
public:
    virtual ~CallerLine() = default;
    // Answers the call with values of the reply's signature.
    virtual void reply(const Request& call, const QVariantList& outs, const QString& signature) = 0;
    virtual void refuse(const Request& call, const QString& errorName, const QString& text) = 0;
    // Sends the caller one of the application's signals, with arguments of this signature.
    virtual void tell(const QString& caller, const QString& signal, const QVariantList& args,
                      const QString& signature) = 0;
};

// The session bus, through Qt's bus module: every caller's answers go to its bus name.
class BusLine : public CallerLine {
public:
    explicit BusLine(QDBusConnection connection) : connection_(std::move(connection)) {}

    void reply(const Request& call, const QVariantList& outs, const QString& signature) override;
    void refuse(const Request& call, const QString& errorName, const QString& text) override;
    void tell(const QString& caller, const QString& signal, const QVariantList& args,
              const QString& signature) override;

private:
    QDBusConnection connection_;
};

}  // namespace orvanta
