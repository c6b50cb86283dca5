// SPDX-License-Identifier: Apache-2.0
#include "pdf_compression.h"

#include <libdeflate.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orvanta {
namespace {

// libdeflate's level 2 makes a large page's streams as small as its level 4 did (within a
// percent), a little smaller than cairo's own zlib compression, in a fraction of its time; level 6
// took longer, level 1 made the page an eighth larger.
constexpr int kCompressionLevel = 2;
// Streams smaller than this are left as they are: compressing them saves nothing worth a filter.
constexpr size_t kSmallestCompressed = 256;

struct CompressorRelease {
    void operator()(libdeflate_compressor* compressor) const
    {
        libdeflate_free_compressor(compressor);
    }
};

// The data in zlib's format, which FlateDecode reads.
std::shared_ptr<Buffer> deflated(libdeflate_compressor* compressor, const void* data, size_t size)
{
    const size_t bound = libdeflate_zlib_compress_bound(compressor, size);
    auto out = std::make_shared<Buffer>(bound);
    const size_t written =
        libdeflate_zlib_compress(compressor, data, size, out->getBuffer(), bound);
    if (written == 0) {
        throw std::runtime_error("a stream could not be compressed");
    }
    auto exact = std::make_shared<Buffer>(written);
    std::copy_n(out->getBuffer(), written, exact->getBuffer());
    return exact;
}

}  // namespace

// cairo's PDF surface writes plain streams where this is set when it is made.
UncompressedCairoStreams::UncompressedCairoStreams()
{
    ::setenv("CAIRO_DEBUG_PDF", "1", 1);
}

UncompressedCairoStreams::~UncompressedCairoStreams()
{
    ::unsetenv("CAIRO_DEBUG_PDF");
}

std::optional<QByteArray> compressStreams(const QByteArray& pdf, std::string beneath)
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("page", pdf.constData(), static_cast<size_t>(pdf.size()));
        const std::unique_ptr<libdeflate_compressor, CompressorRelease> compressor(
            libdeflate_alloc_compressor(kCompressionLevel));
        if (!compressor) {
            throw std::bad_alloc();
        }
        bool changed = false;
        if (!beneath.empty()) {
            std::vector<QPDFPageObjectHelper> pages =
                QPDFPageDocumentHelper(document).getAllPages();
            if (pages.size() != 1) {
                return std::nullopt;
            }
            QPDFObjectHandle content = QPDFObjectHandle::newStream(&document);
            content.replaceStreamData(deflated(compressor.get(), beneath.data(), beneath.size()),
                                      QPDFObjectHandle::newName("/FlateDecode"),
                                      QPDFObjectHandle::newNull());
            // The plain content is the largest thing the page holds: gone before it is written.
            std::string().swap(beneath);
            pages.front().addPageContents(content, true);
            changed = true;
        }
        for (QPDFObjectHandle object : document.getAllObjects()) {
            if (!object.isStream() || !object.getDict().getKey("/Filter").isNull() ||
                !object.getDict().getKey("/DecodeParms").isNull()) {
                continue;
            }
            const std::shared_ptr<Buffer> data = object.getRawStreamData();
            if (data->getSize() < kSmallestCompressed) {
                continue;
            }
            object.replaceStreamData(deflated(compressor.get(), data->getBuffer(), data->getSize()),
                                     QPDFObjectHandle::newName("/FlateDecode"),
                                     QPDFObjectHandle::newNull());
            changed = true;
        }
        if (!changed) {
            return pdf;
        }
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.setDeterministicID(true);
        writer.write();
        const std::unique_ptr<Buffer> written(writer.getBuffer());
        return QByteArray(reinterpret_cast<const char*>(written->getBuffer()),
                          static_cast<qsizetype>(written->getSize()));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace orvanta
