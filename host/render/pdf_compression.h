// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

#include <optional>
#include <string>

namespace orvanta {

// While it lives, the cairo PDF surfaces made leave their streams uncompressed, for
// compressStreams to compress with libdeflate: on a page of a large drawing that does in a
// fraction of the time what cairo's own zlib compression did, a fifth of the page's cost; on a
// small page the extra pass costs more than it saves. A cairo that does not know the switch
// compresses as before, and compressStreams then finds nothing to do. The switch is the
// process's environment: for one thread at a time, as a renderer draws.
class UncompressedCairoStreams {
public:
    UncompressedCairoStreams();
    ~UncompressedCairoStreams();
    UncompressedCairoStreams(const UncompressedCairoStreams&) = delete;
    UncompressedCairoStreams& operator=(const UncompressedCairoStreams&) = delete;
};

// The PDF with every stream that has no filter compressed (deflate, as PDF's FlateDecode reads
// it), and nothing else changed; nullopt when it cannot be read. Content given for beneath is
// drawn first on the PDF's one page, beneath what it had (a PDF of several pages cannot take it).
std::optional<QByteArray> compressStreams(const QByteArray& pdf,
                                          std::string beneath = std::string());

}  // namespace orvanta
