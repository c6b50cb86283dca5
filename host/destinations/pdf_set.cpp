// SPDX-License-Identifier: Apache-2.0
#include "pdf_set.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "system_error.h"
#include "unique_fd.h"

namespace orvanta {
namespace {

// A file that has no name from the moment it is made: what it holds is gone with the host.
class UnnamedFile {
public:
    bool create(PdfFolder& folder, QString* why)
    {
        // Where the file system can, a file that never had a name, which can be given one whole
        // later; elsewhere a hidden one removed at once.
        QByteArray hidden;
        fd_ = folder.newFile(O_RDWR, ".set-", &hidden, why);
        if (!fd_.isOpen()) {
            return false;
        }
        linkable_ = hidden.isEmpty();
        if (!linkable_) {
            ::unlinkat(folder.descriptor(why), hidden.constData(), 0);
        }
        return true;
    }

    // Writes at the end, through to the disk's blocks: a full disk shows here, not later.
    bool append(const char* data, qint64 size, QString* why)
    {
        return writeAt(size_, data, size, why) && (size_ += size, true);
    }

    // Replaces what the file holds.
    bool replace(const QByteArray& bytes, QString* why)
    {
        if (!writeAt(0, bytes.constData(), bytes.size(), why) ||
            ::ftruncate(fd_.get(), bytes.size()) != 0) {
            *why = why->isEmpty() ? systemErrorText(errno) : *why;
            return false;
        }
        size_ = bytes.size();
        return true;
    }

    // Makes sure the disk has room for this many bytes, so that filling the file later cannot
    // fail for want of it.
    bool reserve(qint64 size, QString* why)
    {
        const int error = ::posix_fallocate(fd_.get(), 0, size);
        // A file system that cannot reserve still writes; only a refusal for room counts.
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
            *why = systemErrorText(error);
            return false;
        }
        return true;
    }

    // Forgets what was appended since the file was this long.
    void cutBackTo(qint64 size)
    {
        if (::ftruncate(fd_.get(), size) == 0) {
            size_ = size;
        }
    }

    std::optional<QByteArray> read(qint64 offset, qint64 size) const
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 done = 0; done < size;) {
            const ssize_t got = ::pread(fd_.get(), bytes.data() + done,
                                        static_cast<size_t>(size - done), offset + done);
            if (got > 0) {
                done += got;
            } else if (got == 0 || errno != EINTR) {
                return std::nullopt;
            }
        }
        return bytes;
    }

    qint64 size() const { return size_; }
    // Whether the file can be given a name as it is, and its descriptor for that.
    bool linkable() const { return linkable_; }
    int descriptor() const { return fd_.get(); }

private:
    bool writeAt(qint64 offset, const char* data, qint64 size, QString* why)
    {
        for (qint64 done = 0; done < size;) {
            const ssize_t written =
                ::pwrite(fd_.get(), data + done, static_cast<size_t>(size - done), offset + done);
            if (written > 0) {
                done += written;
            } else if (written == 0 || errno != EINTR) {
                *why = systemErrorText(written == 0 ? EIO : errno);
                return false;
            }
        }
        return true;
    }

    UniqueFd fd_;
    qint64 size_ = 0;
    bool linkable_ = false;
};

// Room kept in a set's file beyond its pages, for what binding adds: page labels, the outline,
// the document information.
constexpr qint64 kBindingRoomBytes = 64 * 1024;

}  // namespace

struct PdfSetPrinter::PendingSet {
    struct Page {
        qint64 offset;  // where its PDF starts in the spool
        qint64 size;
        QString sheetName;
    };

    QString title;
    UnnamedFile spool;  // the pages' PDFs, one after another
    UnnamedFile file;   // the set's own file, its room kept from the first page
    std::vector<Page> pages;
    bool replaceExisting = false;
};

PdfSetPrinter::PdfSetPrinter(PdfFolder& folder) : folder_(folder) {}

PdfSetPrinter::~PdfSetPrinter() = default;

PdfSetPrinter::PendingSet* PdfSetPrinter::setFor(int document, const QString& documentTitle,
                                                 QString* why)
{
    const auto found = sets_.find(document);
    if (found != sets_.end()) {
        return found->second.get();
    }
    auto set = std::make_unique<PendingSet>();
    set->title = documentTitle;
    if (!set->spool.create(folder_, why) || !set->file.create(folder_, why)) {
        return nullptr;
    }
    return sets_.emplace(document, std::move(set)).first->second.get();
}

bool PdfSetPrinter::addPage(int document, const QString& documentTitle, const QString& sheetName,
                            const QByteArray& pdf, QString* why, bool replaceExisting)
{
    PendingSet* set = setFor(document, documentTitle, why);
    if (set == nullptr) {
        return false;
    }
    set->replaceExisting = replaceExisting;
    const qint64 offset = set->spool.size();
    QString failure;
    // The page is kept, and room for it in the set's file: a set that could not be written
    // when its drawing closes refuses its page now instead.
    if (!set->spool.append(pdf.constData(), pdf.size(), &failure) ||
        !set->file.reserve(set->spool.size() + kBindingRoomBytes, &failure)) {
        set->spool.cutBackTo(offset);
        *why = QStringLiteral("cannot keep the page for the PDF set: %1").arg(failure);
        return false;
    }
    set->pages.push_back({offset, pdf.size(), sheetName});
    return true;
}

std::optional<PdfSetPrinter::SetToBind> PdfSetPrinter::takeSet(int document, QString* why)
{
    const auto found = sets_.find(document);
    if (found == sets_.end()) {
        return SetToBind{};
    }
    std::unique_ptr<PendingSet> set = std::move(found->second);
    sets_.erase(found);
    SetToBind out;
    out.title = set->title;
    for (const PendingSet::Page& page : set->pages) {
        std::optional<QByteArray> bytes = set->spool.read(page.offset, page.size);
        if (!bytes) {
            *why = QStringLiteral("cannot read back the pages of the PDF set: %1")
                       .arg(systemErrorText(errno));
            return std::nullopt;
        }
        out.pages.push_back({page.sheetName, std::move(*bytes)});
    }
    if (!out.pages.empty()) {
        binding_[document] = std::move(set);
    }
    return out;
}

std::optional<QString> PdfSetPrinter::storeBound(int document, const QByteArray& pdf, QString* why)
{
    const auto found = binding_.find(document);
    if (found == binding_.end()) {
        *why = QStringLiteral("the PDF set of document %1 was not being bound").arg(document);
        return std::nullopt;
    }
    const std::unique_ptr<PendingSet> set = std::move(found->second);
    binding_.erase(found);
    const QString baseName = QFileInfo(set->title).completeBaseName();
    if (!set->file.linkable()) {
        // No file without a name here: the set is written as any file of the folder is.
        return folder_.writeDocument(baseName, pdf, why, set->replaceExisting);
    }
    QString failure;
    if (!set->file.replace(pdf, &failure)) {
        *why = QStringLiteral("cannot write the PDF set \"%1\": %2")
                   .arg(documentFileName(baseName, 1), failure);
        return std::nullopt;
    }
    return folder_.nameDocument(set->file.descriptor(), baseName, why, set->replaceExisting);
}

void PdfSetPrinter::dropBinding(int document)
{
    binding_.erase(document);
}

std::vector<int> PdfSetPrinter::documents() const
{
    std::vector<int> out;
    for (const auto& entry : sets_) {
        out.push_back(entry.first);
    }
    return out;
}

}  // namespace orvanta
