// SPDX-License-Identifier: Apache-2.0
#include "pdf_set.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace orvanta {
namespace {

// Turns an errno value into the platform's message text, decoded from the local 8-bit encoding.
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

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
    // The outline root is made indirect because each item points back to it through /Parent and
    // the catalog refers to it.
    QPDFObjectHandle outlines = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
    outlines.replaceKey("/Type", name("/Outlines"));
    std::vector<QPDFObjectHandle> items;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        QPDFObjectHandle item = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", unicode(sheetNames[i]));
        item.replaceKey("/Parent", outlines);
        // The destination [page /Fit] shows the whole page in the window.
        QPDFObjectHandle destination = QPDFObjectHandle::newArray();
        destination.appendItem(pages[i].getObjectHandle());
        destination.appendItem(name("/Fit"));
        item.replaceKey("/Dest", destination);
        // Each item after the first is linked both ways with the one before, so the entries form
        // the doubly linked sibling list of a PDF outline; the first item has no /Prev and the
        // last no /Next.
        if (!items.empty()) {
            item.replaceKey("/Prev", items.back());
            items.back().replaceKey("/Next", item);
        }
        items.push_back(item);
    }
    outlines.replaceKey("/First", items.front());
    outlines.replaceKey("/Last", items.back());
    // A positive /Count opens the outline with all its entries shown.
    outlines.replaceKey("/Count",
                        QPDFObjectHandle::newInteger(static_cast<long long>(items.size())));
    out.getRoot().replaceKey("/Outlines", outlines);
}

// Page labels: each page is labelled with its sheet's name, as its prefix alone.
void addPageLabels(QPDF& out, const std::vector<QString>& sheetNames)
{
    // /Nums pairs a zero-based page index with a label dictionary; giving every page its own range
    // with only /P and no numbering style makes the label exactly the sheet name, for example [0
    // <</P (Plan)>> 1 <</P (Sections)>>].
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

std::optional<QByteArray> bindPdfSet(const std::vector<QByteArray>& pages,
                                     const std::vector<QString>& sheetNames, const QString& title,
                                     QString* why)
{
    try {
        QPDF out;
        out.setSuppressWarnings(true);
        out.emptyPDF();
        // Pages are appended to the empty document through this helper, in the order they arrive.
        QPDFPageDocumentHelper outPages(out);
        // The pages' own files are read until the bound file is written.
        std::vector<std::unique_ptr<QPDF>> sources;
        // Each source QPDF lives in its own allocation, which keeps it at a fixed address as the
        // vector grows.
        for (const QByteArray& page : pages) {
            sources.push_back(std::make_unique<QPDF>());
            sources.back()->setSuppressWarnings(true);
            // A page that is not a readable PDF throws, and the catch below turns that into the
            // reason.
            sources.back()->processMemoryFile("page", page.constData(),
                                              static_cast<size_t>(page.size()));
            for (QPDFPageObjectHelper& each :
                 QPDFPageDocumentHelper(*sources.back()).getAllPages()) {
                // false appends the page at the end rather than the front; one source may give
                // several pages.
                outPages.addPage(each, false);
            }
        }
        const std::vector<QPDFPageObjectHelper> bound = outPages.getAllPages();
        // Every bound page needs its sheet name: three sources of which one holds two pages give
        // four pages against three names, and nothing is written.
        if (bound.size() != sheetNames.size()) {
            *why = QStringLiteral("the pages of the set do not match its sheets");
            return std::nullopt;
        }
        addPageLabels(out, sheetNames);
        addOutline(out, bound, sheetNames);
        // Opens the file with the outline panel showing.
        out.getRoot().replaceKey("/PageMode", name("/UseOutlines"));
        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        info.replaceKey("/Title", unicode(title));
        info.replaceKey("/Creator", unicode(QStringLiteral("orvanta-host")));
        // The document information dictionary is reached from the trailer, not the catalog.
        out.getTrailer().replaceKey("/Info", out.makeIndirectObject(info));

        QPDFWriter writer(out);
        writer.setOutputMemory();
        // With no decoding, page streams are copied as they are stored rather than decompressed
        // and recompressed.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        // The bytes are copied into a QByteArray that owns them.
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          static_cast<qsizetype>(buffer->getSize()));
    } catch (const std::exception& failure) {
        *why = QStringLiteral("cannot bind the PDF set: %1")
                   .arg(QString::fromLocal8Bit(failure.what()));
        return std::nullopt;
    }
}

PdfSetPrinter::~PdfSetPrinter()
{
    // Sets never closed are dropped: their files were unlinked on creation, so closing the
    // descriptor frees the pages and leaves no file.
    for (auto& [document, set] : sets_) {
        ::close(set.fd);
    }
}

bool PdfSetPrinter::addPage(int document, const QString& documentTitle, const QString& sheetName,
                            const QByteArray& pdf, QString* why)
{
    auto found = sets_.find(document);
    if (found == sets_.end()) {
        // The first page of a document creates the folder if needed and the document's temporary
        // file; later pages reuse the entry.
        if (!QDir().mkpath(folder_.path())) {
            *why = QStringLiteral("cannot create the PDF folder %1").arg(folder_.path());
            return false;
        }
        // Unnamed at once: the pages are nowhere to be seen until the set is bound.
        QByteArray name =
            QFile::encodeName(QDir(folder_.path()).filePath(QStringLiteral(".set-XXXXXX")));
        // mkostemp fills in the XXXXXX of name in place and opens the file exclusively; O_CLOEXEC
        // keeps the descriptor out of child processes the host starts.
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            *why = QStringLiteral("cannot write in the PDF folder %1: %2")
                       .arg(folder_.path(), errnoText(errno));
            return false;
        }
        ::unlink(name.constData());
        // The title is taken from the document's first page; documentTitle on later pages is not
        // used.
        found = sets_.emplace(document, PendingSet{documentTitle, fd, 0, {}}).first;
    }
    PendingSet& set = found->second;
    // pwrite at an explicit offset leaves the file position untouched; a short write resumes where
    // it stopped, and an interrupted one is retried.
    for (qsizetype done = 0; done < pdf.size();) {
        const ssize_t written = ::pwrite(set.fd, pdf.constData() + done,
                                         static_cast<size_t>(pdf.size() - done), set.end + done);
        if (written <= 0 && errno != EINTR) {
            *why = QStringLiteral("cannot keep the page for the PDF set: %1").arg(errnoText(errno));
            // On failure neither pages nor end advance, so the partial bytes are ignored and a
            // later page writes over them from the same offset.
            return false;
        }
        done += std::max<ssize_t>(written, 0);
    }
    // Pages sit end to end: a 5000-byte first page takes offset 0 and a 3000-byte second page
    // offset 5000, leaving end at 8000.
    set.pages.push_back({set.end, pdf.size(), sheetName});
    set.end += pdf.size();
    return true;
}

std::optional<QString> PdfSetPrinter::close(int document, QString* why)
{
    const auto found = sets_.find(document);
    if (found == sets_.end()) {
        // No entry means the document printed no page; the empty name tells the caller there is no
        // file.
        return QString();
    }
    // The entry is removed before anything can fail, so every outcome leaves the document without
    // a pending set.
    PendingSet set = std::move(found->second);
    sets_.erase(found);
    std::vector<QByteArray> pages;
    std::vector<QString> names;
    for (const Page& page : set.pages) {
        QByteArray bytes(page.size, Qt::Uninitialized);
        // A short read counts as failure just as an error does.
        if (::pread(set.fd, bytes.data(), static_cast<size_t>(page.size), page.offset) !=
            page.size) {
            ::close(set.fd);
            *why = QStringLiteral("cannot read back the pages of the PDF set: %1")
                       .arg(errnoText(errno));
            return std::nullopt;
        }
        pages.push_back(std::move(bytes));
        names.push_back(page.sheetName);
    }
    ::close(set.fd);
    // Names stay in page order, matching the bound pages one to one.
    const std::optional<QByteArray> bound = bindPdfSet(pages, names, set.title, why);
    if (!bound) {
        return std::nullopt;
    }
    // The file is named from the title without its last suffix: a title report.final.xlsx gives
    // report.final.
    return folder_.writeDocument(QFileInfo(set.title).completeBaseName(), *bound, why);
}

void PdfSetPrinter::closeAll()
{
    while (!sets_.empty()) {
        // close erases the entry even when it fails, so each set is tried once and the loop ends.
        const int document = sets_.begin()->first;
        QString why;
        if (!close(document, &why)) {
            qWarning("orvanta-host: a PDF set could not be written: %s", qUtf8Printable(why));
        }
    }
}

}  // namespace orvanta
