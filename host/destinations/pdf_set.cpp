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

namespace orvanta {
namespace {

// A file that has no name from the moment it is made: what it holds is gone with the host.
class UnnamedFile {
public:
    UnnamedFile() = default;
    ~UnnamedFile()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    bool create(const QString& folder, QString* why)
    {
        // Where the file system can, a file that never had a name, which can be given one whole
        // later; elsewhere a named one removed at once.
        fd_ = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            linkable_ = true;
            return true;
        }
        QByteArray name = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".set-XXXXXX")));
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) {
            *why = QStringLiteral("cannot write in the PDF folder %1: %2")
                       .arg(folder, systemErrorText(errno));
            return false;
        }
        ::unlink(name.constData());
        return true;
    }

    // Appends, through a buffer: cairo writes in many small pieces.
    bool append(const char* data, qint64 size)
    {
        pending_.append(data, size);
        size_ += size;
        return pending_.size() < kBufferBytes || flush();
    }

    std::optional<QByteArray> read(qint64 offset, qint64 size)
    {
        if (!flush()) {
            return std::nullopt;
        }
        QByteArray bytes(size, Qt::Uninitialized);
        return ::pread(fd_, bytes.data(), static_cast<size_t>(size), offset) == size
                   ? std::optional<QByteArray>(std::move(bytes))
                   : std::nullopt;
    }

    qint64 size() const { return size_; }
    int error() const { return error_; }
    // Whether the file can be given a name as it is, and its descriptor for that.
    bool linkable() const { return linkable_; }
    int descriptor() { return flush() ? fd_ : -1; }

private:
    static constexpr qsizetype kBufferBytes = 256 * 1024;

    bool flush()
    {
        const qint64 start = size_ - pending_.size();
        for (qint64 done = 0; done < pending_.size() && error_ == 0;) {
            const ssize_t written =
                ::pwrite(fd_, pending_.constData() + done,
                         static_cast<size_t>(pending_.size() - done), start + done);
            if (written > 0) {
                done += written;
            } else if (written == 0 || errno != EINTR) {
                error_ = written == 0 ? EIO : errno;
            }
        }
        pending_.clear();
        return error_ == 0;
    }

    int fd_ = -1;
    qint64 size_ = 0;  // written and pending
    QByteArray pending_;
    int error_ = 0;
    bool linkable_ = false;
};

}  // namespace

struct PdfSetPrinter::PendingSet {
    struct Page {
        qint64 offset;  // where its PDF starts in the spool
        qint64 size;
        QString sheetName;
    };

    QString title;
    UnnamedFile spool;  // the pages' PDFs, one after another
    std::vector<Page> pages;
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
    if (!QDir().mkpath(folder_.path())) {
        *why = QStringLiteral("cannot create the PDF folder %1").arg(folder_.path());
        return nullptr;
    }
    auto set = std::make_unique<PendingSet>();
    set->title = documentTitle;
    if (!set->spool.create(folder_.path(), why)) {
        return nullptr;
    }
    return sets_.emplace(document, std::move(set)).first->second.get();
}

bool PdfSetPrinter::addPage(int document, const QString& documentTitle, const QString& sheetName,
                            const QByteArray& pdf, QString* why)
{
    PendingSet* set = setFor(document, documentTitle, why);
    if (set == nullptr) {
        return false;
    }
    const qint64 offset = set->spool.size();
    if (!set->spool.append(pdf.constData(), pdf.size())) {
        *why = QStringLiteral("cannot keep the page for the PDF set: %1")
                   .arg(systemErrorText(set->spool.error()));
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
    const std::unique_ptr<PendingSet> set = std::move(found->second);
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
    return out;
}

std::optional<QString> PdfSetPrinter::storeBound(const QString& title, const QByteArray& pdf,
                                                 QString* why)
{
    return folder_.writeDocument(QFileInfo(title).completeBaseName(), pdf, why);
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
