// SPDX-License-Identifier: Apache-2.0
#include "pdf_set.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cairo-pdf.h>
#include <cairo.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "system_error.h"

namespace orvanta {
namespace {

QPDFObjectHandle name(const char* text)
{
    return QPDFObjectHandle::newName(text);
}

QPDFObjectHandle unicode(const QString& text)
{
    return QPDFObjectHandle::newUnicodeString(text.toStdString());
}

// The outline: one entry a page, in order, each opening its page whole.
void addOutline(QPDF& out, const std::vector<QPDFPageObjectHelper>& pages,
                const std::vector<QString>& sheetNames)
{
    QPDFObjectHandle outlines = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
    outlines.replaceKey("/Type", name("/Outlines"));
    std::vector<QPDFObjectHandle> items;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        QPDFObjectHandle item = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", unicode(sheetNames[i]));
        item.replaceKey("/Parent", outlines);
        QPDFObjectHandle destination = QPDFObjectHandle::newArray();
        destination.appendItem(pages[i].getObjectHandle());
        destination.appendItem(name("/Fit"));
        item.replaceKey("/Dest", destination);
        if (!items.empty()) {
            item.replaceKey("/Prev", items.back());
            items.back().replaceKey("/Next", item);
        }
        items.push_back(item);
    }
    outlines.replaceKey("/First", items.front());
    outlines.replaceKey("/Last", items.back());
    outlines.replaceKey("/Count",
                        QPDFObjectHandle::newInteger(static_cast<long long>(items.size())));
    out.getRoot().replaceKey("/Outlines", outlines);
}

// Page labels: each page is labelled with its sheet's name, as its prefix alone.
void addPageLabels(QPDF& out, const std::vector<QString>& sheetNames)
{
    QPDFObjectHandle numbers = QPDFObjectHandle::newArray();
    for (std::size_t i = 0; i < sheetNames.size(); ++i) {
        QPDFObjectHandle label = QPDFObjectHandle::newDictionary();
        label.replaceKey("/P", unicode(sheetNames[i]));
        numbers.appendItem(QPDFObjectHandle::newInteger(static_cast<long long>(i)));
        numbers.appendItem(label);
    }
    QPDFObjectHandle labels = QPDFObjectHandle::newDictionary();
    labels.replaceKey("/Nums", numbers);
    out.getRoot().replaceKey("/PageLabels", labels);
}

}  // namespace

std::optional<QByteArray> bindPdfSet(const std::vector<SetPage>& pages, const QString& title,
                                     QString* why)
{
    try {
        QPDF out;
        out.setSuppressWarnings(true);
        out.emptyPDF();
        QPDFPageDocumentHelper outPages(out);
        // Each file is read once, and kept until the bound file is written.
        std::map<const QByteArray*,
                 std::pair<std::unique_ptr<QPDF>, std::vector<QPDFPageObjectHelper>>>
            sources;
        std::vector<QString> names;
        for (const SetPage& page : pages) {
            auto& [pdf, filePages] = sources[page.file];
            if (!pdf) {
                pdf = std::make_unique<QPDF>();
                pdf->setSuppressWarnings(true);
                pdf->processMemoryFile("page", page.file->constData(),
                                       static_cast<size_t>(page.file->size()));
                filePages = QPDFPageDocumentHelper(*pdf).getAllPages();
            }
            outPages.addPage(filePages.at(static_cast<std::size_t>(page.pageIndex)), false);
            names.push_back(page.sheetName);
        }
        const std::vector<QPDFPageObjectHelper> bound = outPages.getAllPages();
        addPageLabels(out, names);
        addOutline(out, bound, names);
        out.getRoot().replaceKey("/PageMode", name("/UseOutlines"));
        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        info.replaceKey("/Title", unicode(title));
        info.replaceKey("/Creator", unicode(QStringLiteral("orvanta-host")));
        out.getTrailer().replaceKey("/Info", out.makeIndirectObject(info));

        QPDFWriter writer(out);
        writer.setOutputMemory();
        writer.setDecodeLevel(qpdf_dl_none);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          static_cast<qsizetype>(buffer->getSize()));
    } catch (const std::exception& failure) {
        *why = QStringLiteral("cannot bind the PDF set: %1")
                   .arg(QString::fromLocal8Bit(failure.what()));
        return std::nullopt;
    }
}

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

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

cairo_status_t appendToFile(void* closure, const unsigned char* data, unsigned int length)
{
    return static_cast<UnnamedFile*>(closure)->append(reinterpret_cast<const char*>(data), length)
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

struct PdfSetPrinter::PendingSet {
    struct Page {
        bool placed;
        qint64 offset;  // placed: where its PDF starts in placedPages; drawn: its page index
        qint64 size;
        QString sheetName;
    };

    QString title;
    UnnamedFile drawnDocument;  // the cairo document, as cairo writes it
    UnnamedFile placedPages;    // the placed pages' PDFs, one after another
    std::unique_ptr<cairo_surface_t, SurfaceRelease> surface;
    int drawnPages = 0;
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
    if (!set->drawnDocument.create(folder_.path(), why) ||
        !set->placedPages.create(folder_.path(), why)) {
        return nullptr;
    }
    set->surface.reset(
        cairo_pdf_surface_create_for_stream(appendToFile, &set->drawnDocument, 612, 792));
    cairo_pdf_surface_set_metadata(set->surface.get(), CAIRO_PDF_METADATA_TITLE,
                                   documentTitle.toUtf8().constData());
    cairo_pdf_surface_set_metadata(set->surface.get(), CAIRO_PDF_METADATA_CREATOR, "orvanta-host");
    return sets_.emplace(document, std::move(set)).first->second.get();
}

bool PdfSetPrinter::addDrawnPage(int document, const QString& documentTitle,
                                 const QString& sheetName, const PageFrame& frame,
                                 const RecordedPage& page, QString* why)
{
    PendingSet* set = setFor(document, documentTitle, why);
    if (set == nullptr || !addRecordedPage(set->surface.get(), frame, sheetName, page, why)) {
        return false;
    }
    if (set->drawnDocument.error() != 0) {
        *why = QStringLiteral("cannot keep the page for the PDF set: %1")
                   .arg(systemErrorText(set->drawnDocument.error()));
        return false;
    }
    ++set->drawnPages;
    const QByteArray link = "page=" + QByteArray::number(set->drawnPages);
    cairo_pdf_surface_add_outline(set->surface.get(), CAIRO_PDF_OUTLINE_ROOT,
                                  sheetName.toUtf8().constData(), link.constData(),
                                  static_cast<cairo_pdf_outline_flags_t>(0));
    set->pages.push_back({false, set->drawnPages - 1, 0, sheetName});
    return true;
}

bool PdfSetPrinter::addPlacedPage(int document, const QString& documentTitle,
                                  const QString& sheetName, const QByteArray& pdf, QString* why)
{
    PendingSet* set = setFor(document, documentTitle, why);
    if (set == nullptr) {
        return false;
    }
    const qint64 offset = set->placedPages.size();
    if (!set->placedPages.append(pdf.constData(), pdf.size())) {
        *why = QStringLiteral("cannot keep the page for the PDF set: %1")
                   .arg(systemErrorText(set->placedPages.error()));
        return false;
    }
    set->pages.push_back({true, offset, pdf.size(), sheetName});
    return true;
}

std::optional<QString> PdfSetPrinter::close(int document, QString* why)
{
    const auto found = sets_.find(document);
    if (found == sets_.end()) {
        return QString();
    }
    const std::unique_ptr<PendingSet> set = std::move(found->second);
    sets_.erase(found);
    if (set->pages.empty()) {
        return QString();
    }
    cairo_surface_finish(set->surface.get());
    if (cairo_surface_status(set->surface.get()) != CAIRO_STATUS_SUCCESS) {
        *why = QStringLiteral("cannot finish the PDF set: %1")
                   .arg(cairoFailure(cairo_surface_status(set->surface.get())));
        return std::nullopt;
    }
    const std::optional<QByteArray> drawn = set->drawnDocument.read(0, set->drawnDocument.size());
    if (!drawn) {
        *why = QStringLiteral("cannot read back the pages of the PDF set: %1")
                   .arg(systemErrorText(errno));
        return std::nullopt;
    }
    const QString baseName = QFileInfo(set->title).completeBaseName();
    if (set->drawnPages == static_cast<int>(set->pages.size())) {
        // Drawn pages only: cairo's document is the set, labels and outline included.
        return folder_.writeDocument(baseName, *drawn, why);
    }
    // Placed pages among them: every page is bound in print order.
    std::vector<QByteArray> placed;
    placed.reserve(set->pages.size());
    std::vector<SetPage> pages;
    for (const PendingSet::Page& page : set->pages) {
        if (!page.placed) {
            pages.push_back({&*drawn, static_cast<int>(page.offset), page.sheetName});
            continue;
        }
        std::optional<QByteArray> bytes = set->placedPages.read(page.offset, page.size);
        if (!bytes) {
            *why = QStringLiteral("cannot read back the pages of the PDF set: %1")
                       .arg(systemErrorText(errno));
            return std::nullopt;
        }
        placed.push_back(std::move(*bytes));
        pages.push_back({&placed.back(), 0, page.sheetName});
    }
    const std::optional<QByteArray> bound = bindPdfSet(pages, set->title, why);
    if (!bound) {
        return std::nullopt;
    }
    return folder_.writeDocument(baseName, *bound, why);
}

void PdfSetPrinter::closeAll()
{
    while (!sets_.empty()) {
        const int document = sets_.begin()->first;
        QString why;
        if (!close(document, &why)) {
            qWarning("orvanta-host: a PDF set could not be written: %s", qUtf8Printable(why));
        }
    }
}

}  // namespace orvanta
