// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

#include <optional>

namespace orvanta {

// Pages are drawn by cairo with their streams left uncompressed and compressed afterwards with
// libdeflate, which does in a fraction of the time what cairo's own zlib compression did: on a
// page of a large drawing that compression was a third of the page's cost. Call before the
// first page is drawn; a cairo that does not know the switch compresses as before, and
// compressStreams then finds nothing to do.
void leaveCairoStreamsUncompressed();

// The PDF with every stream that has no filter compressed (deflate, as PDF's FlateDecode reads
// it), and nothing else changed; nullopt when it cannot be read.
std::optional<QByteArray> compressStreams(const QByteArray& pdf);

}  // namespace orvanta
