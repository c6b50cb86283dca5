// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <vector>

#include "bus/caller_line.h"
#include "destinations/page_destination.h"
#include "jobs/render_protocol.h"
#include "model/drawing_summary.h"
#include "model/paper.h"

namespace orvanta {

// One open document: what the host knows of its drawing, where a renderer finds it, its
// current sheet and its print setup.
struct OpenDocument {
    QString title;
    DrawingSummary drawing;
    jobs::DocumentRef source;
    int currentSheet = 0;
    // Until a setup chooses, each sheet prints on its own paper.
    PageSetup setup{PaperCode::Unchosen, OrientationCode::SheetOwn};
    // What each sheet's last page left out or showed blank, by sheet index.
    QHash<int, QStringList> printWarnings;
};

// A page drawn for a caller that holds its pages, waiting to be handed to its printer.
struct HeldPage {
    PrintedPage page;
    QString printer;       // the caller's active printer when the page was asked for
    int sheetIndex = 0;    // of its document
    QStringList warnings;  // what drawing it left out
};

// What became of a caller's held pages once handed to their printers, until it asks.
struct HeldOutcome {
    QStringList failedSheets, failures;  // a sheet's name and why its page did not print
    QStringList warnedSheets, warnings;  // a sheet's name and what its page left out
};

// Everything the host knows of one caller, on the bus or connected directly: made at its first
// call, dropped in one place when it leaves, however it leaves. Nothing of one caller is seen by
// another: its documents, its printer and its folder are its own.
struct Caller {
    QString name;                           // its unique bus name, or its direct connection's
    std::map<int, OpenDocument> documents;  // by the number the host gave each
    QString printer;       // as its last ActivePrinter named it; empty for the default printer
    QString pdfFolder;     // where the host's own printers write its pages; empty for the host's
    QString pdfFolderKey;  // the printers' key of that folder
    UnnamedUnits units = UnnamedUnits::ByDrawing;  // of the drawings it opens that name none
    bool replacesPdfFiles = false;  // its PDF sets replace files of their names, not beside them
    QString plotStamp;              // the stamp its pages carry, fields unfilled; empty for none
    // The folders of the drawings its run prints, as it told them: a drawing in one of them is
    // read by a renderer that may read beneath them all, so that moving from folder to folder
    // does not start a renderer each time.
    QStringList runFolders;
    bool busy = false;            // one of its calls is in progress
    bool left = false;            // it went while a call of its was in progress
    std::deque<Request> waiting;  // its calls behind the one in progress, in order
    // Whether its pages wait, drawn, until it asks for them to be delivered: a caller that is
    // one of several printing a list side by side delivers each drawing's pages in list order.
    bool holdsPages = false;
    std::vector<HeldPage> held;  // in the order they were asked for
    HeldOutcome delivered;       // of the pages handed on since it last asked
};

}  // namespace orvanta
