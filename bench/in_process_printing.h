// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>

#include <optional>

#include "destinations/print_service.h"
#include "formats/sheet_page.h"
#include "jobs/render_pool.h"
#include "model/drawing.h"
#include "render/pdf_binding.h"

// Printing as the host does it, for the benchmarks: in this process (a renderer's drawing and
// the host's delivery, without the process between them), or through real renderer processes.

namespace quillset::bench {

// The sheet is rendered to PDF bytes and its printed page size is worked out, then both are
// delivered to the named printer. It returns false without delivering if rendering fails, and
// otherwise returns what deliver returns. why is handed to both calls.
inline bool printInProcess(orvanta::PrintService& printer, const QString& printerName,
                           const orvanta::Sheet& sheet, int document, const QString& title,
                           const orvanta::PageSetup& setup, QString* why)
{
    const std::optional<QByteArray> pdf = orvanta::renderPdfPage(sheet, title, setup, why);
    // If no printed size can be worked out, an empty size is delivered.
    const QSizeF page = orvanta::printedPageSizePt(sheet.sizeMm, setup).value_or(QSizeF());
    return pdf && printer.deliver(printerName,
                                  {document, title, sheet.name, *pdf, page, setup.scale, {}}, why);
}

// The document's PDF set bound and written, in this process.
inline bool closeSetInProcess(orvanta::PrintService& printer, int document, QString* why)
{
    // It returns false when no set comes back. A set with no pages returns true without binding or
    // storing anything.
    const auto set = printer.takeSet(document, why);
    if (!set || set->pages.empty()) {
        return bool(set);
    }
    std::vector<orvanta::SetPage> pages;
    for (const auto& page : set->pages) {
        // These entries point at PDF bytes inside set, which stays alive past bindPdfSet in this
        // scope.
        pages.push_back({&page.pdf, 0, page.sheetName});
    }
    const std::optional<QByteArray> bound = orvanta::bindPdfSet(pages, set->title, why);
    return bound && printer.storeBound(document, *bound, why);
}

// A drawing read by a real renderer process, and its sheets drawn there.
class RendererPrinting {
public:
    // The renderer program is looked for next to this executable.
    RendererPrinting()
        : pool_(orvanta::jobs::rendererProgram(QCoreApplication::applicationDirPath()), {}, 1)
    {}

    bool load(const QString& path, QString* why)
    {
        // The callback captures these locals by reference. loop.exec() blocks until the callback
        // has run and quit the loop, so they still exist when it writes to them.
        QEventLoop loop;
        const quint64 key = pool_.newKey();
        bool loaded = false;
        pool_.load({key, path}, path,
                   [&](std::optional<orvanta::jobs::LoadedReply> reply,
                       const orvanta::jobs::JobFailure& failure) {
                       loaded = bool(reply);
                       if (reply) {
                           // The reference kept here is what later draw calls address, so draw
                           // expects a successful load first.
                           document_ = {key, path, reply->stamp};
                       }
                       *why = failure.words;
                       loop.quit();
                   });
        loop.exec();
        return loaded;
    }

    std::optional<QByteArray> draw(int sheet, const QString& title, const orvanta::PageSetup& setup,
                                   QString* why)
    {
        QEventLoop loop;
        std::optional<QByteArray> page;
        // Draws one sheet of the loaded document in the renderer and waits for its PDF bytes. It
        // returns an empty optional when the renderer sends none.
        pool_.draw({document_, sheet, title, setup, QString()}, title,
                   [&](std::optional<QByteArray> pdf, const orvanta::jobs::JobFailure& failure,
                       const QStringList&) {
                       page = std::move(pdf);
                       *why = failure.words;
                       loop.quit();
                   });
        loop.exec();
        return page;
    }

private:
    orvanta::jobs::RenderPool pool_;
    orvanta::jobs::DocumentRef document_;
};

}  // namespace quillset::bench
