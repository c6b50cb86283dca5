// SPDX-License-Identifier: Apache-2.0
#include "pdf_binding.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <map>
#include <memory>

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
    // The outline root is an indirect object so that each entry can refer to it as its /Parent.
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
        // Each new entry is chained to the one before it through /Prev and /Next. This builds a
        // doubly linked list in page order.
        if (!items.empty()) {
            item.replaceKey("/Prev", items.back());
            items.back().replaceKey("/Next", item);
        }
        items.push_back(item);
    }
    outlines.replaceKey("/First", items.front());
    outlines.replaceKey("/Last", items.back());
    // /Count is the number of entries; it is a positive count of the root's direct children.
    outlines.replaceKey("/Count",
                        QPDFObjectHandle::newInteger(static_cast<long long>(items.size())));
    out.getRoot().replaceKey("/Outlines", outlines);
}

// Page labels: each page is labelled with its sheet's name, as its prefix alone.
void addPageLabels(QPDF& out, const std::vector<QString>& sheetNames)
{
    // /Nums pairs a page index with a label dictionary, and every page starts a range of its own.
    // The dictionaries have no /S numbering style, so a page's label is its /P prefix alone.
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
            // Sources are keyed by the QByteArray's address, so pages that share one file pointer
            // share one parse. The structured binding refers into the map entry, which starts
            // empty the first time that pointer is seen.
            auto& [pdf, filePages] = sources[page.file];
            if (!pdf) {
                pdf = std::make_unique<QPDF>();
                pdf->setSuppressWarnings(true);
                pdf->processMemoryFile("page", page.file->constData(),
                                       static_cast<size_t>(page.file->size()));
                filePages = QPDFPageDocumentHelper(*pdf).getAllPages();
            }
            // Appending each page copies it into out, so this asks out for its own page objects.
            // The outline's destinations must point at these, not at the pages of the source
            // files.
            outPages.addPage(filePages.at(static_cast<std::size_t>(page.pageIndex)), false);
            names.push_back(page.sheetName);
        }
        const std::vector<QPDFPageObjectHelper> bound = outPages.getAllPages();
        addPageLabels(out, names);
        addOutline(out, bound, names);
        // /PageMode /UseOutlines asks a viewer to open the file with its outline shown.
        out.getRoot().replaceKey("/PageMode", name("/UseOutlines"));
        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        info.replaceKey("/Title", unicode(title));
        info.replaceKey("/Creator", unicode(QStringLiteral("orvanta-host")));
        // The document information dictionary is referenced from the trailer, not the catalog.
        out.getTrailer().replaceKey("/Info", out.makeIndirectObject(info));

        QPDFWriter writer(out);
        writer.setOutputMemory();
        // Streams are written as they were read, undecoded, so compressed page content is carried
        // over without being inflated and deflated again.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          static_cast<qsizetype>(buffer->getSize()));
    } catch (const std::exception& failure) {
        *why = QStringLiteral("cannot bind the PDF set: %1")
                   .arg(QString::fromLocal8Bit(failure.what()));
        // Any qpdf failure, whether an unreadable file or a bad page index, ends here with the
        // reason set and no PDF.
        return std::nullopt;
    }
}

}  // namespace orvanta
