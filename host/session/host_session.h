// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>

#include "session/caller.h"

namespace orvanta {

// A caller counts sheets with 16-bit numbers, as the automation interface does.
inline constexpr int kMaxPrintableSheets = 32767;

// The host's callers and the documents each keeps open, numbered from 1 in the order they were
// opened.
class HostSession {
public:
    // The caller of this name, made at its first call.
    Caller& caller(const QString& name);
    // The caller of this name, or null when it made no call or has left.
    Caller* find(const QString& name);
    // Every caller's name.
    QStringList callerNames() const;
    // The caller has left and its documents are closed: nothing of it is kept.
    void drop(const QString& name);

    // Keeps a drawing a renderer read as a new open document of this title (the file's name):
    // its number, or 0 with the reason when it holds more sheets than can be printed.
    int adopt(const DrawingSummary& drawing, const jobs::DocumentRef& source, const QString& title,
              const QString& opener, QString* why);
    // Whether an open document's drawing is read from this file.
    bool reads(const QString& source) const;
    // The document of this number, as the caller sees it: a caller's documents are its own, and
    // another's are as good as never opened. Null when it sees none.
    OpenDocument* document(int number, const QString& caller);
    // Closes the caller's own first document with this title. The number of the document
    // closed, or 0 when the caller has none of that title; closed, when given, receives the
    // document as it was.
    int quit(const QString& title, const QString& caller, OpenDocument* closed = nullptr);
    // Closes the document of this number, whoever opened it (its caller has left the bus).
    void close(int number, OpenDocument* closed = nullptr);
    // The numbers of the open documents that caller opened.
    QList<int> openedBy(const QString& caller) const;
    // Whether any caller keeps a document open.
    bool isEmpty() const;
    // Whether a call of any caller is in progress.
    bool anyCallInProgress() const;
    // The bus names of the callers that opened the documents still open.
    QSet<QString> openers() const;
    // How many documents are open, all callers' together.
    std::size_t size() const;

private:
    std::map<QString, Caller> callers_;
    int lastNumber_ = 0;
};

}  // namespace orvanta
