// SPDX-License-Identifier: Apache-2.0
#include "dbus_host.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace quillset::automation {
namespace {

// Each call is addressed to one of these interfaces: the application always at /Application, and
// documents and sheets at the object paths the host hands back.
const QString kApplicationInterface = QStringLiteral("Orvanta.Application");
const QString kDocumentInterface = QStringLiteral("Orvanta.Document");
const QString kSheetInterface = QStringLiteral("Orvanta.Sheet");

// The reply's argument at index, which must have type T.
template <typename T>
T replyValue(const QDBusMessage& reply, int index)
{
    const QVariantList args = reply.arguments();
    // The type must match exactly and is never converted: a reply holding a 16-bit number where an
    // int is asked for, or with fewer arguments than index + 1, throws HostRefused naming the
    // reply's signature.
    if (index >= args.size() || args[index].metaType() != QMetaType::fromType<T>()) {
        throw HostRefused(QStringLiteral("Orvanta gave an answer of an unexpected kind (%1)")
                              .arg(reply.signature())
                              .toStdString());
    }
    return args[index].value<T>();
}

// The path "/" is the host's null reference.
QString objectPath(const QDBusMessage& reply, int index)
{
    const QString path = replyValue<QDBusObjectPath>(reply, index).path();
    // Callers test the result with isEmpty and hand back nullptr, so a path of "/" never becomes a
    // document or sheet object.
    return path == QLatin1String("/") ? QString() : path;
}

}  // namespace

// Every document and sheet made from this application shares this link.
DbusHostApplication::DbusHostApplication(std::shared_ptr<HostLink> link) : link_(std::move(link)) {}

QDBusMessage DbusHostApplication::call(const QString& member, const QVariantList& args,
                                       int timeoutMs)
{
    return link_->call(QStringLiteral("/Application"), kApplicationInterface, member, args,
                       timeoutMs);
}

std::int32_t DbusHostApplication::DateCode()
{
    // The build is asked once and then kept; a call that throws leaves it unset, so the next
    // DateCode asks again.
    if (!dateCode_) {
        dateCode_ = replyValue<int>(call(QStringLiteral("DateCode")), 0);
    }
    return *dateCode_;
}

std::shared_ptr<HostDocument> DbusHostApplication::OpenDocSilent(const std::string& path,
                                                                 std::int32_t mode,
                                                                 std::int32_t& loadErrors)
{
    // Opening a large drawing set takes as long as printing a page may.
    const QDBusMessage reply =
        call(QStringLiteral("OpenDocSilent"),
             {QString::fromStdString(path), int(mode), int(loadErrors)}, kPrintTimeoutMs);
    // Both arguments are read before the null test, so loadErrors is overwritten even when no
    // document opened; a reply without an int second argument throws, even for "/".
    const QString document = objectPath(reply, 0);
    // loadErrors goes both ways: it is sent as given and replaced by the host's count.
    loadErrors = replyValue<int>(reply, 1);
    if (document.isEmpty()) {
        return nullptr;
    }
    return std::make_shared<DbusHostDocument>(link_, document);
}

std::shared_ptr<HostDocument> DbusHostApplication::OpenDoc(const std::string& path,
                                                           std::int32_t mode)
{
    // The same as OpenDocSilent, with no load-error count sent or returned.
    const QString document = objectPath(
        call(QStringLiteral("OpenDoc"), {QString::fromStdString(path), int(mode)}, kPrintTimeoutMs),
        0);
    if (document.isEmpty()) {
        return nullptr;
    }
    return std::make_shared<DbusHostDocument>(link_, document);
}

void DbusHostApplication::ActivePrinter(const std::string& printerName)
{
    call(QStringLiteral("ActivePrinter"), {QString::fromStdString(printerName)});
}

void DbusHostApplication::SetPdfFolder(const QString& folder)
{
    call(QStringLiteral("SetPdfFolder"), {folder});
}

void DbusHostApplication::SetDrawingUnits(const QString& units)
{
    call(QStringLiteral("SetDrawingUnits"), {units});
}

void DbusHostApplication::SetPdfReplace(bool replace)
{
    call(QStringLiteral("SetPdfReplace"), {replace});
}

void DbusHostApplication::SetPlotStamp(const QString& stamp)
{
    call(QStringLiteral("SetPlotStamp"), {stamp});
}

void DbusHostApplication::SetRunChoices(const QString& units, bool replacePdfs,
                                        const QString& stamp)
{
    // Only values that differ from a new caller's are sent: ("", true, "") makes a single call,
    // SetPdfReplace(true), and ("", false, "") makes none.
    if (!units.isEmpty()) {
        SetDrawingUnits(units);
    }
    if (replacePdfs) {
        SetPdfReplace(true);
    }
    if (!stamp.isEmpty()) {
        SetPlotStamp(stamp);
    }
}

bool DbusHostApplication::callTaken(const QString& member, const QVariantList& args)
{
    // Only HostRefused becomes false; any other exception from the call passes through to the
    // caller.
    try {
        call(member, args);
        return true;
    } catch (const HostRefused&) {
        return false;
    }
}

bool DbusHostApplication::SetRunFolders(const QStringList& folders)
{
    return callTaken(QStringLiteral("SetRunFolders"), {folders});
}

bool DbusHostApplication::HoldPages(bool hold)
{
    // A host that cannot hold delivers each page as it is printed.
    return callTaken(QStringLiteral("HoldPages"), {hold});
}

HeldPagesOutcome DbusHostApplication::DeliverHeldPages()
{
    // Print calls wait for a printer that is slow to answer: so may the pages held.
    const QVariantList outs =
        call(QStringLiteral("DeliverHeldPages"), {}, kPrintTimeoutMs).arguments();
    HeldPagesOutcome outcome;
    const auto pairs = [&outs](int first, std::vector<std::pair<std::string, std::string>>& into) {
        // A missing or unreadable argument gives an empty list instead of throwing.
        const QStringList sheets = outs.value(first).toStringList();
        const QStringList texts = outs.value(first + 1).toStringList();
        // Pairs stop at the shorter list: three sheets with two texts give two pairs, and the
        // third sheet is dropped.
        for (qsizetype i = 0; i < std::min(sheets.size(), texts.size()); ++i) {
            into.emplace_back(sheets[i].toStdString(), texts[i].toStdString());
        }
    };
    pairs(0, outcome.failures);
    pairs(2, outcome.warnings);
    return outcome;
}

std::vector<std::string> DbusHostApplication::TakeWrittenFiles()
{
    std::vector<std::string> files;
    // No bus call is made here: the link hands over, and clears, the files it has gathered.
    for (const QString& file : link_->takeWrittenFiles()) {
        files.push_back(file.toStdString());
    }
    return files;
}

QString DbusHostApplication::PdfFolder()
{
    // Unlike replyValue, nothing is checked: a missing or non-string argument gives an empty
    // folder instead of throwing.
    return call(QStringLiteral("PdfFolder")).arguments().value(0).toString();
}

void DbusHostApplication::QuitDoc(const std::string& title)
{
    call(QStringLiteral("QuitDoc"), {QString::fromStdString(title)});
}

std::string DbusHostApplication::loadFailureReason(const std::string& path)
{
    // Read from the link, not asked of the host; the link keeps the reason by the path the
    // document was opened with.
    return link_->takeLoadFailure(QString::fromStdString(path)).toStdString();
}

DbusHostDocument::DbusHostDocument(std::shared_ptr<HostLink> link, QString path)
    : link_(std::move(link)), path_(std::move(path))
{}

QDBusMessage DbusHostDocument::call(const QString& member, const QVariantList& args, int timeoutMs)
{
    return link_->call(path_, kDocumentInterface, member, args, timeoutMs);
}

std::int32_t DbusHostDocument::GetType()
{
    return replyValue<int>(call(QStringLiteral("GetType")), 0);
}

std::string DbusHostDocument::GetTitle()
{
    return replyValue<QString>(call(QStringLiteral("GetTitle")), 0).toStdString();
}

std::shared_ptr<HostSheet> DbusHostDocument::GetCurrentSheet()
{
    // Each sheet object gets this document's shared name table, so a name asked for once is reused
    // by every later sheet object at the same path.
    const QString sheet = objectPath(call(QStringLiteral("GetCurrentSheet")), 0);
    if (sheet.isEmpty()) {
        return nullptr;
    }
    return std::make_shared<DbusHostSheet>(link_, sheet, sheetNames_);
}

void DbusHostDocument::SheetPrevious()
{
    call(QStringLiteral("SheetPrevious"));
}

void DbusHostDocument::SheetNext()
{
    call(QStringLiteral("SheetNext"));
}

void DbusHostDocument::PrintSetup(std::int16_t selector, std::int32_t value)
{
    // The selector is wrapped as short so that it goes out as a 16-bit number, not as a 32-bit
    // one.
    call(QStringLiteral("PrintSetup"), {QVariant::fromValue<short>(selector), int(value)});
}

void DbusHostDocument::PrintOut2(std::int16_t fromSheet, std::int16_t toSheet, std::int16_t copies,
                                 bool collate, const std::string& printFile, double scale,
                                 bool printToFile, const std::string& options)
{
    // The three sheet and copy counts go as 16-bit numbers; the call waits as long as printing a
    // page may.
    call(QStringLiteral("PrintOut2"),
         {QVariant::fromValue<short>(fromSheet), QVariant::fromValue<short>(toSheet),
          QVariant::fromValue<short>(copies), collate, QString::fromStdString(printFile), scale,
          printToFile, QString::fromStdString(options)},
         kPrintTimeoutMs);
}

std::vector<std::string> DbusHostDocument::TakePrintWarnings()
{
    std::vector<std::string> out;
    // Warnings are kept by the link per document path, and this takes those kept for this
    // document.
    for (const QString& warning : link_->takeSheetWarnings(path_)) {
        out.push_back(warning.toStdString());
    }
    return out;
}

DbusHostSheet::DbusHostSheet(std::shared_ptr<HostLink> link, QString path,
                             std::shared_ptr<SheetNames> names)
    : link_(std::move(link)), path_(std::move(path)), names_(std::move(names))
{}

std::string DbusHostSheet::GetName()
{
    // A name already in the shared table answers without a bus call.
    const auto known = names_->constFind(path_);
    if (known != names_->constEnd()) {
        return *known;
    }
    std::string name =
        replyValue<QString>(link_->call(path_, kSheetInterface, QStringLiteral("GetName")), 0)
            .toStdString();
    // The name is stored only after a reply of the right type; a call that throws leaves nothing
    // stored.
    names_->insert(path_, name);
    return name;
}

std::vector<std::int32_t> DbusHostSheet::GetProperties()
{
    const QDBusMessage reply = link_->call(path_, kSheetInterface, QStringLiteral("GetProperties"));
    // Qt's bus module gives the array to be read; a direct connection gives it read.
    const QVariant array = reply.arguments().value(0);
    const QVariantList properties = array.metaType() == QMetaType::fromType<QDBusArgument>()
                                        ? qdbus_cast<QVariantList>(array.value<QDBusArgument>())
                                        : array.toList();
    std::vector<std::int32_t> out;
    for (QVariant property : properties) {
        // Each element may come wrapped as a variant, and it is unwrapped before it is read as a
        // number.
        if (property.metaType() == QMetaType::fromType<QDBusVariant>()) {
            property = property.value<QDBusVariant>().variant();
        }
        bool isNumber = false;
        const int value = property.toInt(&isNumber);
        // A paper code that cannot be read must not print the sheet on some other paper.
        if (!isNumber && out.empty()) {
            throw HostRefused("GetProperties gave a paper-size code that is not a number");
        }
        out.push_back(isNumber ? value : 0);
    }
    // An empty array, or an argument that is not a list at all, gives no code and throws.
    if (out.empty()) {
        throw HostRefused("GetProperties gave no paper-size code");
    }
    return out;
}

}  // namespace quillset::automation
