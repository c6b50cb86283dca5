// SPDX-License-Identifier: Apache-2.0
#include "pdf_drawing.h"

#include <poppler-qt6.h>

#include <QPainter>
#include <QPicture>
#include <QSet>

#include "isolated_call.h"
#include "sheet_size_codes.h"

#include <unistd.h>

namespace orvanta {
namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;
// However large the page, drawing it takes far less.
constexpr std::chrono::seconds kPageDrawingLimit(60);

// The open document, shared by its sheets; the device outlives the document reading it.
struct PdfSource {
    std::unique_ptr<QIODevice> file;
    std::unique_ptr<Poppler::Document> document;
};

class PdfPageArtwork : public SheetArtwork {
public:
    PdfPageArtwork(std::shared_ptr<const PdfSource> source, int index)
        : source_(std::move(source)), index_(index)
    {}

    bool paint(QPainter& painter, const QSizeF&, QString* why) const override
    {
        // Poppler replaces the painter's transformation with the page's own, so the page is
        // recorded first, one unit to the point, and played back where the sheet goes: turned,
        // scaled and clipped like any other sheet, its shapes still vectors. The recording is
        // made in a copy of the host, so that a page that crashes or hangs the library fails
        // alone.
        QString failure;
        const std::optional<QByteArray> recorded = runIsolated(
            [this] {
                const std::unique_ptr<Poppler::Page> page = source_->document->page(index_);
                QPicture recording;
                QPainter recorder(&recording);
                if (!page || !page->renderToPainter(&recorder)) {
                    ::_exit(3);
                }
                recorder.end();
                return QByteArray(recording.data(), recording.size());
            },
            kPageDrawingLimit, &failure);
        QPicture recording;
        if (recorded) {
            recording.setData(recorded->constData(), static_cast<uint>(recorded->size()));
        }
        if (recording.isNull()) {
            *why = QStringLiteral("page %1 of the PDF cannot be drawn%2")
                       .arg(index_ + 1)
                       .arg(failure.isEmpty() ? QString() : QStringLiteral(": ") + failure);
            return false;
        }
        // Playing back scales by the device's resolution over the recording's: undone here.
        const double playbackScale =
            static_cast<double>(recording.logicalDpiX()) / painter.device()->logicalDpiX();
        painter.save();
        painter.scale(kMmPerPoint * playbackScale, kMmPerPoint * playbackScale);
        painter.drawPicture(0, 0, recording);
        painter.restore();
        return true;
    }

private:
    std::shared_ptr<const PdfSource> source_;
    int index_;
};

// A file without page labels reports each page's number as its label.
bool labelsAreUsable(const QStringList& labels)
{
    bool onlyNumbers = true;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (labels[i].trimmed().isEmpty()) {
            return false;
        }
        onlyNumbers = onlyNumbers && labels[i] == QString::number(i + 1);
    }
    return !onlyNumbers && QSet<QString>(labels.cbegin(), labels.cend()).size() == labels.size();
}

}  // namespace

DrawingLoad loadPdfDrawing(std::unique_ptr<QIODevice> file)
{
    // The library's complaints about a damaged file are not the host's to print.
    Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
    auto source = std::make_shared<PdfSource>();
    source->file = std::move(file);
    source->document = Poppler::Document::load(source->file.get());
    Poppler::Document* document = source->document.get();
    if (!document) {
        return DrawingLoad::failed(QStringLiteral("the PDF file is damaged"));
    }
    if (document->isLocked()) {
        return DrawingLoad::failed(QStringLiteral("the PDF file is protected by a password"));
    }
    const int pages = document->numPages();
    if (pages <= 0) {
        return DrawingLoad::failed(QStringLiteral("the PDF file has no pages"));
    }
    document->setRenderBackend(Poppler::Document::QPainterBackend);

    Drawing drawing;
    QStringList labels;
    for (int i = 0; i < pages; ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        const QSizeF sizeMm = page ? page->pageSizeF() * kMmPerPoint : QSizeF();
        if (!page || !(sizeMm.width() > 0.0) || !(sizeMm.height() > 0.0)) {
            return DrawingLoad::failed(QStringLiteral("page %1 of the PDF is damaged").arg(i + 1));
        }
        labels.append(page->label());
        Sheet sheet;
        sheet.sizeMm = sizeMm;
        sheet.sizeCode = sheetSizeCode(sizeMm);
        sheet.artwork = std::make_shared<PdfPageArtwork>(source, i);
        drawing.sheets.append(std::move(sheet));
    }
    const bool useLabels = labelsAreUsable(labels);
    for (int i = 0; i < pages; ++i) {
        drawing.sheets[i].name = useLabels ? labels[i] : QStringLiteral("Page %1").arg(i + 1);
    }
    return {std::move(drawing), {}};
}

}  // namespace orvanta
