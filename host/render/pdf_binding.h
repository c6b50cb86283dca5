// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// A page of a set as it is bound: page pageIndex of the PDF file.
struct SetPage {
    const QByteArray* file;
    int pageIndex;
    QString sheetName;
};

// One PDF of the pages, in order: each labelled with its sheet's name and given an outline entry
// of it, the document information naming the title and the creator. Nullopt with the reason
// when a page cannot be read.
std::optional<QByteArray> bindPdfSet(const std::vector<SetPage>& pages, const QString& title,
                                     QString* why);

}  // namespace orvanta
