// SPDX-License-Identifier: Apache-2.0
#include "host_session.h"

#include <QFileInfo>

#include <algorithm>

namespace orvanta {

int HostSession::adopt(const DrawingSummary& drawing, const jobs::DocumentRef& source,
                       const QString& opener, QString* why)
{
    // A document always has a current sheet to stand on.
    if (drawing.sheets.isEmpty()) {
        *why = QStringLiteral("the drawing has no sheets");
        return 0;
    }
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

OpenDocument* HostSession::document(int number, const QString& caller)
{
    const auto found = documents_.find(number);
    return found == documents_.end() || found->second.opener != caller ? nullptr : &found->second;
}

int HostSession::quit(const QString& title, const QString& caller, OpenDocument* closed)
{
    const auto found = std::find_if(documents_.begin(), documents_.end(), [&](const auto& entry) {
        return entry.second.title == title && entry.second.opener == caller;
    });
    if (found == documents_.end()) {
        return 0;
    }
    const int number = found->first;
    close(number, closed);
    return number;
}

void HostSession::close(int number, OpenDocument* closed)
{
    const auto found = documents_.find(number);
    if (found == documents_.end()) {
        return;
    }
    if (closed != nullptr) {
        *closed = std::move(found->second);
    }
    documents_.erase(found);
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
