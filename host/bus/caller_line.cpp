// SPDX-License-Identifier: Apache-2.0
#include "caller_line.h"

#include "bus/bus_object.h"

namespace orvanta {

// The signature goes unused here: createReply takes the values' bus types from the QVariants
// themselves.
void BusLine::reply(const Request& call, const QVariantList& outs, const QString&)
{
    connection_.send(call.message.createReply(outs));
}

void BusLine::refuse(const Request& call, const QString& errorName, const QString& text)
{
    connection_.send(call.message.createErrorReply(errorName, text));
}

void BusLine::tell(const QString& caller, const QString& signal, const QVariantList& args,
                   const QString&)
{
    // A targeted signal goes to the caller's bus name alone, from the application's path and
    // interface, not to every listener.
    QDBusMessage told = QDBusMessage::createTargetedSignal(
        caller, QLatin1String(kApplicationPath), QLatin1String(kApplicationInterface), signal);
    told.setArguments(args);
    connection_.send(told);
}

}  // namespace orvanta
