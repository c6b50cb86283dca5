/*
 * Holds the drawings open in one session under numbers handed out as each is opened. open loads
 * the file, and on failure returns 0 with the loader's reason; on success it stores the drawing
 * under a fresh number. Other calls find a document by number, close one by title, or collect who
 * opened them.
 */
#include "host_session.h"

#include <QFileInfo>

namespace orvanta {

int HostSession::open(const QString& path, const QString& opener, QString* why)
{
    DrawingLoad load = loadDrawing(path);
    if (!load.drawing) {
        *why = load.error;
        return 0;
    }
    // A failed open returns before the counter moves, so failures use up no number.
    const int number = ++lastNumber_;
    OpenDocument document;
    document.title = QFileInfo(path).fileName();
    // Read before the drawing is moved out of the load on the lines below.
    document.currentSheet = load.drawing->currentSheet;
    document.opener = opener;
    document.drawing = std::move(*load.drawing);
    documents_.emplace(number, std::move(document));
    return number;
}

OpenDocument* HostSession::document(int number)
{
    const auto found = documents_.find(number);
    // Null for a number that is not open, such as one already closed by quit.
    return found == documents_.end() ? nullptr : &found->second;
}

bool HostSession::quit(const QString& title)
{
    // Titles are bare file names, so two files named "a.svg" in different folders share a title;
    // only the first one found is closed.
    for (auto it = documents_.begin(); it != documents_.end(); ++it) {
        if (it->second.title == title) {
            documents_.erase(it);
            return true;
        }
    }
    return false;
}

QSet<QString> HostSession::openers() const
{
    QSet<QString> out;
    // Several documents from one opener give that opener once.
    for (const auto& [number, document] : documents_) {
        out.insert(document.opener);
    }
    return out;
}

}  // namespace orvanta
