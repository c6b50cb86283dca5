/*
 * Serves the host's D-Bus objects by hand: each method call is matched by its path to the
 * application, a document or a sheet, then checked against the kMembers table for interface and
 * argument signature, and only then passed to callApplication, callDocument or callSheet. Every
 * call, refused or not, is written to the TraceLog, answered with a reply or an error reply when
 * the caller wants one, and followed by callHandled. Introspection XML is built from the same
 * table, so the signature a member advertises is the one enforced. Documents and sheets are looked
 * up in the HostSession by the numbers in the path on each call, so no per-object state is kept
 * here.
 */
#include "bus_object.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

#include "paper.h"

namespace orvanta {
namespace {

// One row per callable member: in and out are D-Bus type signatures with one character per
// argument, except the out "av", which is one array of variants.
struct MemberSignature {
    const char* interface;
    const char* member;
    const char* in;
    const char* out;
};

// The one table behind both dispatch checks and introspection; member names are unique, so a call
// without an interface still finds a single row.
constexpr MemberSignature kMembers[] = {
    {"Orvanta.Application", "DateCode", "", "i"},
    {"Orvanta.Application", "OpenDoc", "si", "o"},
    {"Orvanta.Application", "OpenDocSilent", "sii", "oi"},
    {"Orvanta.Application", "ActivePrinter", "s", ""},
    {"Orvanta.Application", "QuitDoc", "s", ""},
    {"Orvanta.Document", "GetType", "", "i"},
    {"Orvanta.Document", "GetTitle", "", "s"},
    {"Orvanta.Document", "GetCurrentSheet", "", "o"},
    {"Orvanta.Document", "SheetPrevious", "", ""},
    {"Orvanta.Document", "SheetNext", "", ""},
    {"Orvanta.Document", "PrintSetup", "ni", ""},
    {"Orvanta.Document", "PrintOut2", "nnnbsdbs", ""},
    {"Orvanta.Sheet", "GetName", "", "s"},
    {"Orvanta.Sheet", "GetProperties", "", "av"},
};

const QString kErrorUnknownObject = QStringLiteral("Orvanta.Error.UnknownObject");
const QString kErrorRefused = QStringLiteral("Orvanta.Error.Refused");

// An empty interface matches a row by member name alone; handleMessage then checks the row's
// interface against the object the path names.
const MemberSignature* findMember(const QString& interface, const QString& member)
{
    for (const MemberSignature& m : kMembers) {
        if (member == QLatin1String(m.member) &&
            (interface.isEmpty() || interface == QLatin1String(m.interface))) {
            return &m;
        }
    }
    return nullptr;
}

// Document 2, for example, is at /Documents/2.
QDBusObjectPath documentPath(int number)
{
    return QDBusObjectPath(QString("%1/%2").arg(kDocumentsPath).arg(number));
}

// The root path "/", answered in place of a document that was not loaded.
QDBusObjectPath nullPath()
{
    return QDBusObjectPath(QStringLiteral("/"));
}

QString introspectInterface(const char* interface)
{
    QString xml = QString("  <interface name=\"%1\">\n").arg(interface);
    for (const MemberSignature& m : kMembers) {
        if (QLatin1String(m.interface) != QLatin1String(interface)) {
            continue;
        }
        xml += QString("    <method name=\"%1\">\n").arg(m.member);
        const QString in = m.in;
        const QString out = m.out;
        for (int i = 0; i < in.size(); ++i) {
            xml += QString("      <arg direction=\"in\" type=\"%1\"/>\n").arg(in[i]);
        }
        // Out signatures are split one character per argument, "oi" giving o then i, except "av",
        // which stays one argument; an empty out gives no out args.
        for (const QString& type :
             out == "av" ? QStringList{"av"} : out.split("", Qt::SkipEmptyParts)) {
            xml += QString("      <arg direction=\"out\" type=\"%1\"/>\n").arg(type);
        }
        xml += "    </method>\n";
    }
    if (QLatin1String(interface) == QLatin1String(kApplicationInterface)) {
        // Sent to the caller of an open call that loads nothing, before its reply.
        xml +=
            "    <signal name=\"LoadFailed\">\n"
            "      <arg name=\"path\" type=\"s\"/>\n"
            "      <arg name=\"reason\" type=\"s\"/>\n"
            "    </signal>\n";
    }
    return xml + "  </interface>\n";
}

// The reply's values for the trace: null for none, the value itself for one, an array for several,
// such as ["/Documents/2", 0] from OpenDocSilent.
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

HostBusObject::HostBusObject(int dateCode, HostSession& session, PrintService& printer,
                             TraceLog& trace, QObject* parent)
    : QDBusVirtualObject(parent),
      dateCode_(dateCode),
      session_(session),
      printer_(printer),
      trace_(trace)
{}

QString HostBusObject::introspect(const QString& path) const
{
    if (path == kApplicationPath) {
        return introspectInterface("Orvanta.Application");
    }
    // Anchored patterns, so /Documents/2/Sheets/1 is only a sheet, and any other path gets empty
    // XML.
    static const QRegularExpression sheet("^/Documents/\\d+/Sheets/\\d+$");
    static const QRegularExpression document("^/Documents/\\d+$");
    if (sheet.match(path).hasMatch()) {
        return introspectInterface("Orvanta.Sheet");
    }
    if (document.match(path).hasMatch()) {
        return introspectInterface("Orvanta.Document");
    }
    return {};
}

bool HostBusObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Returning false leaves signals and replies unhandled by this object.
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    const QString path = message.path();
    const QString member = message.member();
    const QVariantList args = message.arguments();
    // Introspect is answered for any path before the path is checked, so an unknown path gets an
    // empty node element.
    if (member == QLatin1String("Introspect") &&
        (message.interface().isEmpty() ||
         message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable"))) {
        connection.send(message.createReply(QString("<node>\n%1</node>\n").arg(introspect(path))));
        return true;
    }

    // At most nine digits per number, so toInt cannot overflow an int: 999999999 is below
    // 2147483647.
    static const QRegularExpression pattern("^/Documents/(\\d{1,9})(?:/Sheets/(\\d{1,9}))?$");
    const QRegularExpressionMatch match = pattern.match(path);
    const bool isApplication = path == kApplicationPath;
    const char* expectedInterface = isApplication          ? "Orvanta.Application"
                                    : !match.hasMatch()    ? nullptr
                                    : match.hasCaptured(2) ? "Orvanta.Sheet"
                                                           : "Orvanta.Document";

    QString errorName;
    Outcome outcome;
    const MemberSignature* signature = findMember(message.interface(), member);
    // Checks go from object to member to arguments, and the first one that fails picks the error
    // name.
    if (expectedInterface == nullptr) {
        errorName = kErrorUnknownObject;
        outcome.error = QString("there is no object %1").arg(path);
    } else if (signature == nullptr ||
               QLatin1String(signature->interface) != QLatin1String(expectedInterface)) {
        errorName = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
        outcome.error = QString("%1 has no member %2").arg(expectedInterface, member);
    } else if (message.signature() != QLatin1String(signature->in)) {
        errorName = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
        outcome.error = QString("%1 takes arguments (%2), not (%3)")
                            .arg(member, signature->in, message.signature());
    } else {
        if (isApplication) {
            outcome = callApplication(member, args, message, connection);
        } else if (match.hasCaptured(2)) {
            outcome = callSheet(match.captured(1).toInt(), match.captured(2).toInt(), member);
        } else {
            outcome = callDocument(match.captured(1).toInt(), member, args);
        }
        // Refusals from all handlers share this name; it is sent only when outcome.error is
        // non-empty.
        errorName = kErrorRefused;
    }

    // Traced for every call, including those refused above.
    trace_.record(path, member, args, traceResult(outcome.outs), outcome.error);
    if (!message.isReplyRequired()) {
        // Nothing to answer.
    } else if (outcome.error.isEmpty()) {
        connection.send(message.createReply(outcome.outs));
    } else {
        connection.send(message.createErrorReply(errorName, outcome.error));
    }
    // Emitted after every method call, whether or not a reply was sent.
    emit callHandled();
    return true;
}

HostBusObject::Outcome HostBusObject::callApplication(const QString& member,
                                                      const QVariantList& args,
                                                      const QDBusMessage& message,
                                                      const QDBusConnection& connection)
{
    if (member == "DateCode") {
        return {{dateCode_}, {}};
    }
    if (member == "OpenDoc" || member == "OpenDocSilent") {
        const QString path = args[0].toString();
        QString why;
        const int number = session_.open(path, message.service(), &why);
        // session_.open returns 0 when nothing was loaded, with the reason in why.
        if (number == 0) {
            qWarning("orvanta-host: cannot load %s: %s", qUtf8Printable(path), qUtf8Printable(why));
            // The reason reaches the caller ahead of the null reference, without another call.
            QDBusMessage failed = QDBusMessage::createTargetedSignal(
                message.service(), QString::fromLatin1(kApplicationPath),
                QString::fromLatin1(kApplicationInterface), QStringLiteral("LoadFailed"));
            failed << path << why;
            // Sent here, while the reply is sent by handleMessage only after this returns.
            connection.send(failed);
        }
        const QDBusObjectPath document = number == 0 ? nullPath() : documentPath(number);
        if (member == "OpenDoc") {
            return {{QVariant::fromValue(document)}, {}};
        }
        // The caller's variable keeps its value unless a loaded drawing reports errors.
        const int loadErrors =
            number == 0 ? args[2].toInt() : session_.document(number)->drawing.loadErrors;
        return {{QVariant::fromValue(document), loadErrors}, {}};
    }
    if (member == "ActivePrinter") {
        QString why;
        if (!printer_.setActivePrinter(args[0].toString(), &why)) {
            return {{}, why};
        }
        return {};
    }
    if (member == "QuitDoc") {
        if (!session_.quit(args[0].toString())) {
            return {{}, QString("no open document is titled \"%1\"").arg(args[0].toString())};
        }
        return {};
    }
    return {{}, QString("unknown member %1").arg(member)};
}

HostBusObject::Outcome HostBusObject::callDocument(int number, const QString& member,
                                                   const QVariantList& args)
{
    OpenDocument* document = session_.document(number);
    if (document == nullptr) {
        return {{}, QString("document %1 is not open").arg(number)};
    }
    const int sheetCount = static_cast<int>(document->drawing.sheets.size());
    if (member == "GetType") {
        return {{document->drawing.type}, {}};
    }
    if (member == "GetTitle") {
        return {{document->title}, {}};
    }
    if (member == "GetCurrentSheet") {
        // currentSheet counts from 0 while sheet paths count from 1: sheet index 0 of document 3
        // is /Documents/3/Sheets/1.
        const QString sheet = QString("%1/Sheets/%2")
                                  .arg(documentPath(number).path())
                                  .arg(document->currentSheet + 1);
        return {{QVariant::fromValue(QDBusObjectPath(sheet))}, {}};
    }
    if (member == "SheetPrevious") {
        // Clamped at the first sheet, so SheetPrevious there changes nothing.
        document->currentSheet = std::max(0, document->currentSheet - 1);
        return {};
    }
    if (member == "SheetNext") {
        document->currentSheet = std::min(sheetCount - 1, document->currentSheet + 1);
        return {};
    }
    if (member == "PrintSetup") {
        // The selector is an int16 ("n"), read as short; 0 sets the paper code and 1 the
        // orientation, each checked before it is stored.
        const int selector = args[0].value<short>();
        const int value = args[1].toInt();
        if (selector == 0) {
            if (!pageSizeForPaperCode(value)) {
                return {{}, QString("paper code %1 is not known").arg(value)};
            }
            document->paperCode = value;
        } else if (selector == 1) {
            if (!orientationForCode(value)) {
                return {
                    {},
                    QString("orientation %1 is not known (1 portrait, 2 landscape)").arg(value)};
            }
            document->orientationCode = value;
        } else {
            return {{},
                    QString("print setup selector %1 is not known (0 paper, 1 orientation)")
                        .arg(selector)};
        }
        return {};
    }
    if (member == "PrintOut2") {
        // args[5] is the "d" of "nnnbsdbs"; 0 means fit, NaN, infinities and negatives are
        // refused, and the other arguments are not read.
        const double scale = args[5].toDouble();
        if (!std::isfinite(scale) || scale < 0.0) {
            return {{}, QString("the scale must be 0 (fit) or a positive number")};
        }
        // Prints the current sheet with the paper and orientation last set by PrintSetup on this
        // document.
        const Sheet& sheet = document->drawing.sheets[document->currentSheet];
        QString why;
        if (!printer_.printSheet(sheet, document->title,
                                 {document->paperCode, document->orientationCode, scale}, &why)) {
            return {{}, why};
        }
        return {};
    }
    return {{}, QString("unknown member %1").arg(member)};
}

HostBusObject::Outcome HostBusObject::callSheet(int number, int position, const QString& member)
{
    OpenDocument* document = session_.document(number);
    if (document == nullptr) {
        return {{}, QString("document %1 is not open").arg(number)};
    }
    // position comes from the path and counts from 1, so Sheets/1 is index 0; 0 and positions past
    // the last sheet are refused before indexing.
    if (position < 1 || position > document->drawing.sheets.size()) {
        return {{}, QString("document %1 has no sheet %2").arg(number).arg(position)};
    }
    const Sheet& sheet = document->drawing.sheets[position - 1];
    if (member == "GetName") {
        return {{sheet.name}, {}};
    }
    if (member == "GetProperties") {
        // Returned as one "av" value: the sheet's paper size, then its width and height in
        // millimetres.
        const QVariantList properties{sheet.paperSize, sheet.sizeMm.width(), sheet.sizeMm.height()};
        return {{QVariant::fromValue(properties)}, {}};
    }
    return {{}, QString("unknown member %1").arg(member)};
}

}  // namespace orvanta
