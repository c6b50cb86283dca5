// SPDX-License-Identifier: Apache-2.0
#include "host_calls.h"

#include <QDBusObjectPath>

namespace quillset::fakes {

QDBusMessage hostCall(const QString& path, const QString& interface, const QString& member,
                      const QVariantList& arguments)
{
    // Every call goes to the bus name Orvanta.Application, and only the object path and interface
    // differ. Application calls and document calls therefore share this one builder.
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("Orvanta.Application"),
                                                          path, interface, member);
    message.setArguments(arguments);
    return message;
}

QDBusMessage applicationCall(const QString& member, const QVariantList& arguments)
{
    // Application-wide members live at the fixed object path /Application, under the same
    // interface name as the bus name.
    return hostCall(QStringLiteral("/Application"), QStringLiteral("Orvanta.Application"), member,
                    arguments);
}

QDBusMessage printOutCall(const QString& document)
{
    // The first three arguments are wrapped as short, so they travel as 16-bit integers rather
    // than int. They are followed by a bool, a string, a double, a bool and a string, all empty,
    // false or zero.
    return hostCall(document, QStringLiteral("Orvanta.Document"), QStringLiteral("PrintOut2"),
                    {QVariant::fromValue(short(1)), QVariant::fromValue(short(1)),
                     QVariant::fromValue(short(1)), false, QString(), 0.0, false, QString()});
}

QString openDocument(QDBusConnection& bus, const QString& path)
{
    const QDBusMessage opened =
        bus.call(applicationCall(QStringLiteral("OpenDoc"), {path, 3}), QDBus::Block, 300000);
    // An error reply, a timeout and a reply without arguments all give "/". That is the one value
    // callers test for to mean not loaded.
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().isEmpty()) {
        return QStringLiteral("/");
    }
    // The first reply argument is read as an object path, and its text is the document path that
    // later document calls are sent to.
    return opened.arguments().front().value<QDBusObjectPath>().path();
}

QString openAndPrint(QDBusConnection& bus, const QString& path)
{
    // The ActivePrinter reply is not looked at. It is set before the document is opened, so the
    // print that follows goes to PDF.
    bus.call(applicationCall(QStringLiteral("ActivePrinter"), {QStringLiteral("PDF")}),
             QDBus::Block, 30000);
    const QString document = openDocument(bus, path);
    if (document == QLatin1String("/")) {
        return QStringLiteral("not loaded");
    }
    const QDBusMessage printed = bus.call(printOutCall(document), QDBus::Block, 300000);
    // On success this gives an empty string. Otherwise it gives the error reply's message, which
    // for a timeout is the bus's own timeout error.
    return printed.type() == QDBusMessage::ReplyMessage ? QString() : printed.errorMessage();
}

}  // namespace quillset::fakes
