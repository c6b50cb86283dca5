// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QPaintDevice>
#include <QString>

#include <memory>
#include <optional>

// A one-page PDF for the host's own drawings: strokes, solid fills and text, written directly.
// Glyphs are drawn as outlines and the words kept as an invisible text layer, so a page costs a
// fraction of what a general PDF writer spends embedding fonts in every file. Anything else
// (pictures, gradients, dashes, transparency) marks the page as not written here, and the caller
// uses a general writer instead.

namespace orvanta {

class SheetPdfEngine;

class SheetPdfDevice : public QPaintDevice {
public:
    // Device pixels at resolution dots per inch, the origin at the printable area's corner.
    SheetPdfDevice(const QPageLayout& layout, int resolution);
    ~SheetPdfDevice() override;

    QPaintEngine* paintEngine() const override;
    // The file, or nothing when the painting used something this writer does not express.
    std::optional<QByteArray> finish(const QString& title, const QString& creator) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QPageLayout layout_;
    int resolution_;
    std::unique_ptr<SheetPdfEngine> engine_;
};

}  // namespace orvanta
