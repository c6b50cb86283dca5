// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include "model/drawing.h"
#include "model/paper.h"
#include "render/page_frame.h"

class QIODevice;
typedef struct _cairo cairo_t;

namespace orvanta {

// Where the sheet goes on the page of the setup; nullopt with the reason when the setup is not
// known or the sheet cannot be printed at its scale.
std::optional<PageFrame> framePage(const Sheet& sheet, const QString& documentTitle,
                                   const PageSetup& setup, QString* why);

// Draws a sheet that cairo draws (the host's own, or drawn artwork) in its millimetres; what it
// could not draw goes into warnings, when given.
bool drawSheet(cairo_t* cr, const Sheet& sheet, const QString& documentTitle, QString* why,
               QStringList* warnings = nullptr);

// The sheet as a one-page PDF: the page of the setup's paper and orientation, the sheet on its
// printable area, drawn with cairo or, for a PDF page, placed as it is. Nullopt with the reason
// when the setup is not known or the sheet cannot be printed at the scale. What the page leaves
// out goes into warnings, when given. A stamp, when given, is the line the page carries in its
// printable area's lower left corner.
std::optional<QByteArray> renderPdfPage(const Sheet& sheet, const QString& documentTitle,
                                        const PageSetup& setup, QString* why,
                                        QStringList* warnings = nullptr, const QString& stamp = {});

// Writes the sheet as a one-page PDF into device: the page of the setup's paper and orientation,
// the sheet drawn on its printable area. False with the reason when the setup is not known or
// the sheet cannot be drawn at the scale.
bool writePdfPage(QIODevice& device, const Sheet& sheet, const QString& documentTitle,
                  const PageSetup& setup, QString* why);

}  // namespace orvanta
