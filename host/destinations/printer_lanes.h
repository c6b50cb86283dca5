// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace orvanta {

// Where the printers' work runs: off the bus's thread, one lane a caller. A lane's work runs in
// the order it was given, one piece at a time, so a caller's pages reach their printer in the
// order it printed them; lanes run side by side, so a caller whose folder or printer does not
// answer keeps only itself waiting.
class PrinterLanes {
public:
    PrinterLanes();
    ~PrinterLanes();

    void run(const QString& lane, std::function<void()> work);
    // Waits for every lane, at most timeoutMs: whether all are idle.
    bool waitForDone(int timeoutMs);

private:
    void drain(const QString& lane);

    QThreadPool threads_;
    std::mutex mutex_;
    // Each lane's work, the piece in progress first; a lane with none is not kept.
    std::map<QString, std::deque<std::function<void()>>> lanes_;
};

}  // namespace orvanta
