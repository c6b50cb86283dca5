// SPDX-License-Identifier: Apache-2.0
#include "print_service.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include "destinations/page_check.h"
#include "interface/host_printers.h"

namespace orvanta {
namespace {

bool isOwnPrinter(const QString& name)
{
    return name == QLatin1String(printers::kPdf) || name == QLatin1String(printers::kPdfSet);
}

QString identityText(const struct stat& status)
{
    // The identity reads "device:inode", so one folder reached by two paths, or through a link,
    // gets one key in folders_.
    return QStringLiteral("%1:%2").arg(status.st_dev).arg(status.st_ino);
}

// A folder's identity: its device and inode, as the open descriptor finds them.
std::optional<QString> identityOf(int folder)
{
    struct stat status {};
    // A negative descriptor means the folder could not be made or opened; a failing fstat likewise
    // gives no identity.
    if (folder < 0 || ::fstat(folder, &status) != 0) {
        return std::nullopt;
    }
    return identityText(status);
}

}  // namespace

// The host's own folder is kept under the empty key, and every path that drops a folder returns
// early on that key, so it stays for the service's whole life.
PrintService::PrintService(QString pdfDir) : defaultPath_(std::move(pdfDir))
{
    folders_.emplace(QString(), std::make_shared<FolderPrinters>(defaultPath_));
}

std::shared_ptr<PrintService::FolderPrinters> PrintService::folder(const QString& key) const
{
    const std::lock_guard lock(mutex_);
    const auto found = folders_.find(key);
    return found == folders_.end() ? nullptr : found->second;
}

std::shared_ptr<PrintService::FolderPrinters> PrintService::folderOfSet(int document) const
{
    // The pointers are copied under the service lock and each folder is locked only after it is
    // released, so a folder busy writing never holds up the service lock; a copied pointer keeps
    // its folder alive even if it is erased meanwhile.
    std::vector<std::shared_ptr<FolderPrinters>> all;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [key, printers] : folders_) {
            all.push_back(printers);
        }
    }
    for (const std::shared_ptr<FolderPrinters>& printers : all) {
        const std::lock_guard lock(printers->mutex);
        if (printers->sets.holds(document)) {
            return printers;
        }
    }
    return nullptr;
}

bool PrintService::checkPrinter(const QString& name, QString* why)
{
    if (isOwnPrinter(name)) {
        return true;
    }
    {
        const std::lock_guard lock(mutex_);
        // Only printers CUPS confirmed are remembered; a failed lookup is asked again next time.
        if (knownPrinters_.contains(name)) {
            return true;
        }
    }
    const std::optional<bool> found = cups::hasPrinter(name, why);
    if (!found) {
        return false;
    }
    if (!*found) {
        *why = QStringLiteral("no printer is named \"%1\"").arg(name);
        return false;
    }
    const std::lock_guard lock(mutex_);
    knownPrinters_.insert(name);
    return true;
}

std::optional<QString> PrintService::defaultPrinter(QString* why)
{
    {
        const std::lock_guard lock(mutex_);
        // The default is looked up once and then served from default_; an empty system default
        // falls back to the PDF printer.
        if (default_) {
            return default_;
        }
    }
    const std::optional<QString> systemDefault = cups::defaultPrinter(why);
    if (!systemDefault) {
        *why = QStringLiteral("cannot find the default printer: ") + *why;
        return std::nullopt;
    }
    const std::lock_guard lock(mutex_);
    default_ = systemDefault->isEmpty() ? QString::fromLatin1(printers::kPdf) : *systemDefault;
    return default_;
}

bool PrintService::deliver(const QString& printer, const PrintedPage& page, QString* why,
                           Delivery* delivery)
{
    // Destinations always get a Delivery to record into, even when the caller wants none.
    Delivery unused;
    if (delivery == nullptr) {
        delivery = &unused;
    }
    // A page is checked before any printer, CUPS or own, sees it.
    if (!isReadablePage(page.pdf, why)) {
        return false;
    }
    QString name = printer;
    if (name.isEmpty()) {
        const std::optional<QString> fallback = defaultPrinter(why);
        if (!fallback) {
            return false;
        }
        name = *fallback;
    }
    if (!isOwnPrinter(name)) {
        return cups_.deliver(name, page, why, delivery);
    }
    // A set stays in the folder where its first page went.
    std::shared_ptr<FolderPrinters> printers;
    // Example: a document's first page went to folder A and a later page names folder B;
    // folderOfSet finds the set in A, so the page joins it there.
    if (name == QLatin1String(printers::kPdfSet)) {
        printers = folderOfSet(page.document);
    }
    if (!printers) {
        printers = folder(page.folder);
    }
    if (!printers) {
        *why = QStringLiteral("the PDF folder chosen for this page is no longer open");
        return false;
    }
    // The folder's lock is held for the whole write, which makes forgetIfUnused treat the folder
    // as in use meanwhile.
    const std::lock_guard lock(printers->mutex);
    PageDestination& destination = name == QLatin1String(printers::kPdf)
                                       ? static_cast<PageDestination&>(printers->pdf)
                                       : printers->sets;
    return destination.deliver(name, page, why, delivery);
}

std::optional<PrintService::Folder> PrintService::useFolder(const QString& path, QString* why)
{
    if (path.isEmpty()) {
        return Folder{QString(), defaultPath_};
    }
    // Made and opened afresh, away from every other folder's lock: a folder that does not answer
    // keeps only this caller waiting.
    auto opened = std::make_shared<FolderPrinters>(QDir(path).absolutePath());
    const std::optional<QString> identity = identityOf(opened->pdf.descriptor(why));
    if (!identity) {
        if (why->isEmpty()) {
            *why = QStringLiteral("cannot open the PDF folder %1").arg(path);
        }
        return std::nullopt;
    }
    // The host's own folder, chosen by another of its names, is the host's own.
    struct stat own {};
    // The default folder counts no users, so this return takes no matching releaseFolder.
    if (::stat(QFile::encodeName(defaultPath_).constData(), &own) == 0 &&
        identityText(own) == *identity) {
        return Folder{QString(), defaultPath_};
    }
    const std::lock_guard lock(mutex_);
    // operator[] leaves a null entry for an unseen identity, filled at once with the opened copy;
    // each call here adds one user, to be given back by one releaseFolder.
    std::shared_ptr<FolderPrinters>& kept = folders_[*identity];
    if (!kept) {
        kept = std::move(opened);
    }
    ++kept->users;
    return Folder{*identity, kept->pdf.path()};
}

void PrintService::releaseFolder(const QString& key)
{
    if (key.isEmpty()) {
        return;
    }
    const std::lock_guard lock(mutex_);
    const auto found = folders_.find(key);
    // An unknown key or a count already at zero is left alone, so the count never goes below zero.
    if (found != folders_.end() && found->second->users > 0) {
        --found->second->users;
    }
    forgetIfUnused(key);
}

void PrintService::forgetIfUnused(const QString& key)
{
    const auto found = folders_.find(key);
    // Callers hold mutex_; a folder goes only with no users, no set open or binding, and its lock
    // free.
    if (key.isEmpty() || found == folders_.end() || found->second->users > 0) {
        return;
    }
    // A folder whose lock is held is in use, a set in it or not: it is looked at again when its
    // set is bound.
    std::unique_lock folderLock(found->second->mutex, std::try_to_lock);
    if (folderLock.owns_lock() && found->second->sets.isEmpty()) {
        // The lock is let go before the entry is erased, since erasing may destroy the last owner
        // of that very mutex.
        folderLock.unlock();
        folders_.erase(found);
    }
}

std::optional<PdfSetPrinter::SetToBind> PrintService::takeSet(int document, QString* why)
{
    const std::shared_ptr<FolderPrinters> printers = folderOfSet(document);
    if (!printers) {
        // No folder holding the document reads as a document that printed no page.
        return PdfSetPrinter::SetToBind{};
    }
    const std::lock_guard lock(printers->mutex);
    return printers->sets.takeSet(document, why);
}

std::optional<QString> PrintService::storeBound(int document, const QByteArray& pdf, QString* why)
{
    const std::shared_ptr<FolderPrinters> printers = folderOfSet(document);
    if (!printers) {
        *why = QStringLiteral("the set's folder is no longer open");
        return std::nullopt;
    }
    std::optional<QString> name;
    {
        const std::lock_guard lock(printers->mutex);
        // The folder lock is dropped before mutex_ is taken, never held together in that order,
        // matching folderOfSet which takes mutex_ first and lets it go.
        name = printers->sets.storeBound(document, pdf, why);
    }
    const std::lock_guard lock(mutex_);
    // A folder released while its set was still open was kept by forgetIfUnused; now that the set
    // is stored, it is looked at again.
    for (const auto& [key, held] : folders_) {
        if (held == printers) {
            forgetIfUnused(key);
            break;
        }
    }
    if (!name) {
        return std::nullopt;
    }
    // The name is joined to where the folder is now, so a folder moved since it was opened gives
    // its present path.
    return QDir(printers->pdf.currentPath()).filePath(*name);
}

void PrintService::dropBinding(int document)
{
    // Nothing happens where no folder holds the document.
    if (const std::shared_ptr<FolderPrinters> printers = folderOfSet(document)) {
        const std::lock_guard lock(printers->mutex);
        printers->sets.dropBinding(document);
    }
}

std::vector<int> PrintService::openSets() const
{
    std::vector<std::shared_ptr<FolderPrinters>> all;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [key, printers] : folders_) {
            all.push_back(printers);
        }
    }
    std::vector<int> documents;
    for (const std::shared_ptr<FolderPrinters>& printers : all) {
        const std::lock_guard lock(printers->mutex);
        // Sets already taken for binding are not listed, only open ones.
        const std::vector<int> open = printers->sets.documents();
        documents.insert(documents.end(), open.begin(), open.end());
    }
    return documents;
}

}  // namespace orvanta
