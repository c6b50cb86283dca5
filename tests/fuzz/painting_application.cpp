// SPDX-License-Identifier: Apache-2.0
// What the targets that paint share: libFuzzer's initialiser, since painting wants an
// application for the whole run (and no display), and the check of a load and its printing.
#include "painting_application.h"

#include <QBuffer>
#include <QCoreApplication>

#include <memory>

#include "formats/sheet_page.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static const std::unique_ptr<QCoreApplication> app =
        std::make_unique<QCoreApplication>(*argc, *argv);
    return 0;
}

void checkLoadAndPrint(const orvanta::DrawingLoad& load, int maxSheets)
{
    if (!load.drawing) {
        if (load.error.isEmpty()) {
            __builtin_trap();  // a refusal must always say why
        }
        return;
    }
    int painted = 0;
    for (const orvanta::Sheet& sheet : load.drawing->sheets) {
        if (++painted > maxSheets) {
            break;
        }
        QBuffer page;
        page.open(QIODevice::WriteOnly);
        QString why;
        if (!orvanta::writePdfPage(
                page, sheet, QStringLiteral("fuzz"),
                {orvanta::PaperCode::Size11x17, orvanta::OrientationCode::Landscape, 0.0}, &why) &&
            why.isEmpty()) {
            __builtin_trap();
        }
    }
}
