// SPDX-License-Identifier: Apache-2.0
#include "host_session.h"

#include <QFileInfo>

#include <algorithm>

namespace orvanta {

int HostSession::adopt(const DrawingSummary& drawing, const jobs::DocumentRef& source,
                       const QString& opener, QString* why)
{
    // Refused now, before any page, rather than after printing as many as can be counted.
    if (drawing.sheets.size() > kMaxPrintableSheets) {
        *why = QStringLiteral("the drawing has %1 sheets, more than the %2 that can be printed")
                   .arg(drawing.sheets.size())
                   .arg(kMaxPrintableSheets);
        return 0;
    }
    const int number = ++lastNumber_;
    OpenDocument document;
    document.title = QFileInfo(source.path).fileName();
    document.currentSheet = drawing.currentSheet;
    document.opener = opener;
    document.drawing = drawing;
    document.source = source;
    documents_.emplace(number, std::move(document));
    return number;
}

OpenDocument* HostSession::document(int number)
{
    const auto found = documents_.find(number);
    return found == documents_.end() ? nullptr : &found->second;
}

int HostSession::quit(const QString& title, const QString& caller, OpenDocument* closed)
{
    const auto titled = [&title](const auto& entry) { return entry.second.title == title; };
    auto found = std::find_if(documents_.begin(), documents_.end(), [&](const auto& entry) {
        return titled(entry) && entry.second.opener == caller;
    });
    if (found == documents_.end()) {
        found = std::find_if(documents_.begin(), documents_.end(), titled);
    }
    if (found == documents_.end()) {
        return 0;
    }
    const int number = found->first;
    if (closed != nullptr) {
        *closed = std::move(found->second);
    }
    documents_.erase(found);
    return number;
}

QList<int> HostSession::openedBy(const QString& caller) const
{
    QList<int> numbers;
    for (const auto& [number, document] : documents_) {
        if (document.opener == caller) {
            numbers << number;
        }
    }
    return numbers;
}

QSet<QString> HostSession::openers() const
{
    QSet<QString> out;
    for (const auto& [number, document] : documents_) {
        out.insert(document.opener);
    }
    return out;
}

}  // namespace orvanta
