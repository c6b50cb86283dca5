// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>

#include "jobs/render_protocol.h"
#include "model/drawing_summary.h"
#include "model/paper.h"

namespace orvanta {

// A caller counts sheets with 16-bit numbers, as the automation interface does.
inline constexpr int kMaxPrintableSheets = 32767;

// One open document: what the host knows of its drawing, where a renderer finds it, its
// current sheet and its print setup.
struct OpenDocument {
    QString title;
    DrawingSummary drawing;
    jobs::DocumentRef source;
    int currentSheet = 0;
    // Until a setup chooses, each sheet prints on its own paper.
    PaperCode paperCode = PaperCode::SheetOwn;
    OrientationCode orientationCode = OrientationCode::SheetOwn;
    QString opener;  // the bus name of the caller that opened it
    // What each sheet's last page left out or showed blank, by sheet index.
    QHash<int, QStringList> printWarnings;
};

// The documents the host keeps open, numbered from 1 in the order they were opened.
class HostSession {
public:
    // Keeps a drawing a renderer read as a new open document: its number, or 0 with the reason
    // when it holds more sheets than can be printed.
    int adopt(const DrawingSummary& drawing, const jobs::DocumentRef& source, const QString& opener,
              QString* why);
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
    bool isEmpty() const { return documents_.empty(); }
    // The bus names of the callers that opened the documents still open.
    QSet<QString> openers() const;
    std::size_t size() const { return documents_.size(); }

private:
    std::map<int, OpenDocument> documents_;
    int lastNumber_ = 0;
};

}  // namespace orvanta
