// SPDX-License-Identifier: Apache-2.0
#include "page_check.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <exception>

namespace orvanta {

bool isReadablePage(const QByteArray& pdf, QString* why)
{
    try {
        // qpdf throws on input it cannot parse, and the catch below turns that into the reason.
        QPDF document;
        // Whatever qpdf would mend is a page no renderer of ours writes.
        document.setAttemptRecovery(false);
        // Warnings qpdf would print while reading are kept quiet.
        document.setSuppressWarnings(true);
        document.processMemoryFile("page", pdf.constData(), static_cast<size_t>(pdf.size()));
        // Exactly one page passes; an empty document or one of several pages is refused with its
        // count.
        const std::size_t pages = QPDFPageDocumentHelper(document).getAllPages().size();
        if (pages != 1) {
            *why = QStringLiteral("the renderer's page holds %1 pages").arg(pages);
            return false;
        }
        return true;
    } catch (const std::exception& failure) {
        *why = QStringLiteral("the renderer's page is not a PDF that can be read (%1)")
                   .arg(QString::fromUtf8(failure.what()));
        // The reason carries qpdf's own message.
        return false;
    }
}

}  // namespace orvanta
