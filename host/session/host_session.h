// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <map>

#include "model/drawing.h"
#include "model/paper.h"

namespace orvanta {

// A caller counts sheets with 16-bit numbers, as the automation interface does.
inline constexpr int kMaxPrintableSheets = 32767;

// One open document: the drawing, its current sheet and its print setup.
struct OpenDocument {
    QString title;
    Drawing drawing;
    int currentSheet = 0;
    PaperCode paperCode = PaperCode::Letter;
    OrientationCode orientationCode = OrientationCode::Portrait;
    QString opener;  // the bus name of the caller that opened it
};

// The documents the host keeps open, numbered from 1 in the order they were opened.
class HostSession {
public:
    // Returns the new document's number, or 0 with the reason when the file does not load.
    int open(const QString& path, const QString& opener, QString* why);
    // Keeps a drawing read from path (on any thread) as a new open document: its number, or 0
    // with the reason when it did not load or holds more sheets than can be printed.
    int adopt(DrawingLoad load, const QString& path, const QString& opener, QString* why);
    OpenDocument* document(int number);
    // Closes the caller's own first document with this title when it has one, else the first
    // open document with this title, whoever opened it: callers that close by title over a
    // fresh connection each time still reach the documents they opened.
    // The number of the document closed, or 0 when none has that title.
    int quit(const QString& title, const QString& caller);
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
