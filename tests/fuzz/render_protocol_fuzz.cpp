// SPDX-License-Identifier: Apache-2.0
// What the host reads from a renderer, under the fuzzer: any bytes as a stream of frames, each
// payload read as every answer a renderer can give. A broken or lying renderer may cost a job,
// never the host: nothing may crash, hang or read outside what was sent.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "jobs/render_protocol.h"

using namespace orvanta::jobs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    qsizetype at = 0;
    while (bytes.size() - at >= kHeaderBytes) {
        QString why;
        const std::optional<FrameHeader> header = decodeHeader(bytes.constData() + at, &why);
        if (!header) {
            return 0;
        }
        at += kHeaderBytes;
        const QByteArray payload = bytes.mid(at, header->length);
        at += payload.size();
        decodeLoadedReply(payload);
        decodePageReply(payload);
        decodeFailedReply(payload);
        // The renderer's side reads the host's requests the same way.
        decodeLoadRequest(payload);
        decodeDrawRequest(payload);
        decodeBindRequest(payload);
        decodeForgetRequest(payload);
    }
    return 0;
}
