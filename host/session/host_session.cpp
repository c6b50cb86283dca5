// SPDX-License-Identifier: Apache-2.0
#include "host_session.h"

#include <QFileInfo>

#include <algorithm>

namespace orvanta {

// Inserts a default Caller on first use through std::map's operator[], and stores the name on
// every call so the record always carries its key. The reference stays valid until drop erases
// that caller, because map nodes do not move.
Caller& HostSession::caller(const QString& name)
{
    Caller& found = callers_[name];
    found.name = name;
    return found;
}

// Unlike caller(), this never creates a record, so a name that made no call or was dropped gives
// null.
Caller* HostSession::find(const QString& name)
{
    const auto found = callers_.find(name);
    return found == callers_.end() ? nullptr : &found->second;
}

bool HostSession::anyCallInProgress() const
{
    return std::any_of(callers_.begin(), callers_.end(),
                       [](const auto& caller) { return caller.second.busy; });
}

QStringList HostSession::callerNames() const
{
    QStringList names;
    // Names come in std::map order, sorted by name, not in the order the callers first called.
    for (const auto& [name, caller] : callers_) {
        names << name;
    }
    return names;
}

void HostSession::drop(const QString& name)
{
    callers_.erase(name);
}

// why must point to a string, because it is written on each refusal.
int HostSession::adopt(const DrawingSummary& drawing, const jobs::DocumentRef& source,
                       const QString& title, const QString& opener, QString* why)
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
    // The number is taken only after both checks pass, so a refused drawing uses none. Numbers run
    // 1, 2, 3 across all callers together, and a number is never reused after its document closes.
    const int number = ++lastNumber_;
    OpenDocument document;
    document.title = title;
    document.currentSheet = drawing.currentSheet;
    document.drawing = drawing;
    document.source = source;
    // caller(opener) makes the opener's record if it had none. The document starts on the
    // drawing's own current sheet with OpenDocument's default setup.
    caller(opener).documents.emplace(number, std::move(document));
    return number;
}

OpenDocument* HostSession::document(int number, const QString& caller)
{
    Caller* opener = find(caller);
    if (opener == nullptr) {
        return nullptr;
    }
    // The lookup stays within this caller's map, so another caller's number gives null as if it
    // had never been opened.
    const auto found = opener->documents.find(number);
    return found == opener->documents.end() ? nullptr : &found->second;
}

int HostSession::quit(const QString& title, const QString& caller, OpenDocument* closed)
{
    Caller* opener = find(caller);
    if (opener == nullptr) {
        return 0;
    }
    // std::map keeps documents by number, so when two share a title the one opened first, with the
    // lowest number, is the one closed.
    const auto found = std::find_if(opener->documents.begin(), opener->documents.end(),
                                    [&](const auto& entry) { return entry.second.title == title; });
    if (found == opener->documents.end()) {
        return 0;
    }
    const int number = found->first;
    close(number, closed);
    return number;
}

void HostSession::close(int number, OpenDocument* closed)
{
    // Every caller is scanned because only the number is given. Numbers are unique across callers,
    // so the first match is the only one and the loop stops there; a number no caller holds
    // changes nothing.
    for (auto& [name, caller] : callers_) {
        const auto found = caller.documents.find(number);
        if (found == caller.documents.end()) {
            continue;
        }
        // The document is moved out before erasing, so closed receives its full state, warnings
        // and setup included.
        if (closed != nullptr) {
            *closed = std::move(found->second);
        }
        caller.documents.erase(found);
        return;
    }
}

QList<int> HostSession::openedBy(const QString& caller) const
{
    QList<int> numbers;
    const auto found = callers_.find(caller);
    if (found != callers_.end()) {
        // Numbers come in ascending order, which is the order the caller opened them.
        for (const auto& [number, document] : found->second.documents) {
            numbers << number;
        }
    }
    return numbers;
}

bool HostSession::reads(const QString& source) const
{
    for (const auto& [name, caller] : callers_) {
        for (const auto& [number, document] : caller.documents) {
            // This is plain string equality on the path, so two spellings of one file count as
            // different files.
            if (document.source.path == source) {
                return true;
            }
        }
    }
    return false;
}

bool HostSession::isEmpty() const
{
    // This counts documents, not callers: a caller with nothing open still leaves the session
    // empty.
    return size() == 0;
}

QSet<QString> HostSession::openers() const
{
    QSet<QString> out;
    for (const auto& [name, caller] : callers_) {
        // A caller that is known but has closed every document is not an opener.
        if (!caller.documents.empty()) {
            out.insert(name);
        }
    }
    return out;
}

std::size_t HostSession::size() const
{
    std::size_t open = 0;
    for (const auto& [name, caller] : callers_) {
        open += caller.documents.size();
    }
    return open;
}

}  // namespace orvanta
