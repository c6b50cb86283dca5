// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QHash>

#include <memory>
#include <optional>
#include <string>

#include "automation/host_link.h"
#include "engine/host.h"

// The host application's automation objects over D-Bus: each reference is an object path of the
// host, and every member is a late-bound call by name.

namespace quillset::automation {

class DbusHostApplication : public HostApplication {
public:
    explicit DbusHostApplication(std::shared_ptr<HostLink> link);

    std::int32_t DateCode() override;
    std::shared_ptr<HostDocument> OpenDocSilent(const std::string& path, std::int32_t mode,
                                                std::int32_t& loadErrors) override;
    std::shared_ptr<HostDocument> OpenDoc(const std::string& path, std::int32_t mode) override;
    void ActivePrinter(const std::string& printerName) override;
    void QuitDoc(const std::string& title) override;
    std::string loadFailureReason(const std::string& path) override;
    std::vector<std::string> TakeWrittenFiles() override;
    bool HoldPages(bool hold) override;
    HeldPagesOutcome DeliverHeldPages() override;

    // Where the host's own printers write this caller's pages: a folder of its choosing, made if
    // need be (throws HostRefused with the reason when it cannot be), and the folder they use.
    void SetPdfFolder(const QString& folder);
    QString PdfFolder();
    // The unit of the drawings this caller opens that name none: "mm", "inch", or empty for
    // what each drawing suggests.
    void SetDrawingUnits(const QString& units);
    // Whether this caller's PDF sets replace a file of their name or are named beside it.
    void SetPdfReplace(bool replace);
    // The line every page of this caller carries in a corner, its fields ({file}, {sheet},
    // {date}, {time}, {printer}, {scale}, {user}) filled by the host; empty for none.
    void SetPlotStamp(const QString& stamp);
    // A run's choices, each sent only where it differs from what a new caller has: units as
    // SetDrawingUnits takes them, replacing PDF sets, and a plot stamp. Throws HostRefused.
    void SetRunChoices(const QString& units, bool replacePdfs, const QString& stamp);
    // The folders of the drawings this caller's run prints: the host's renderers read the run's
    // drawings beneath them all. False where the host does not take them (too many, or a host
    // that does not know them): each drawing is then read beneath its own folder.
    bool SetRunFolders(const QStringList& folders);

private:
    QDBusMessage call(const QString& member, const QVariantList& args = {},
                      int timeoutMs = kCallTimeoutMs);
    // Whether the host took the call: false where it refused it, as a host that does not know
    // the member does.
    bool callTaken(const QString& member, const QVariantList& args);

    std::shared_ptr<HostLink> link_;
    // A host's build is that of its process, which this link reaches for as long as it lives.
    std::optional<std::int32_t> dateCode_;
};

// The names of a document's sheets, by their object path: a sheet keeps its name while its
// document is open, and a print run asks it each time it steps onto the sheet.
using SheetNames = QHash<QString, std::string>;

class DbusHostDocument : public HostDocument {
public:
    DbusHostDocument(std::shared_ptr<HostLink> link, QString path);

    std::int32_t GetType() override;
    std::string GetTitle() override;
    std::shared_ptr<HostSheet> GetCurrentSheet() override;
    void SheetPrevious() override;
    void SheetNext() override;
    void PrintSetup(std::int16_t selector, std::int32_t value) override;
    void PrintOut2(std::int16_t fromSheet, std::int16_t toSheet, std::int16_t copies, bool collate,
                   const std::string& printFile, double scale, bool printToFile,
                   const std::string& options) override;
    std::vector<std::string> TakePrintWarnings() override;

private:
    QDBusMessage call(const QString& member, const QVariantList& args = {},
                      int timeoutMs = kCallTimeoutMs);

    std::shared_ptr<HostLink> link_;
    QString path_;
    std::shared_ptr<SheetNames> sheetNames_ = std::make_shared<SheetNames>();
};

class DbusHostSheet : public HostSheet {
public:
    // names: those of the document's sheets known so far, shared by its sheets.
    DbusHostSheet(std::shared_ptr<HostLink> link, QString path, std::shared_ptr<SheetNames> names);

    std::string GetName() override;
    std::vector<std::int32_t> GetProperties() override;

private:
    std::shared_ptr<HostLink> link_;
    QString path_;
    std::shared_ptr<SheetNames> names_;
};

}  // namespace quillset::automation
