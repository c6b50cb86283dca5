// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "formats/dxf/dxf_model.h"

// Reads a DXF file, ASCII or binary, into its model: the header's units and limits, the layer,
// linetype, style and block-record tables, blocks, the entities of model space and of every
// paper-space layout, and the layouts' page setups.

namespace orvanta::dxf {

inline constexpr qint64 kMaxFileBytes = qint64(256) << 20;
inline constexpr qsizetype kMaxEntities = 2000000;

struct Reading {
    std::optional<Model> model;
    QString error;
};

// Whether the bytes begin as a DXF file does: the binary sentinel, or group code 0 and SECTION
// with comments allowed before.
bool looksLikeDxf(QByteArrayView head);

// Reads a DXF file. A file that is damaged says where: "the DXF file is damaged near line 812:
// ...".
Reading read(const QByteArray& bytes);

}  // namespace orvanta::dxf
