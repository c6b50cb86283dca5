// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

#include <QObject>
#include <QSet>

class QWidget;
class QWindow;

namespace quillset::ui {

// While it lives, keyboard and mouse input to the given windows, and their close boxes, are
// discarded, not queued: nothing re-enters the print run or replays after it. Windows opened
// later, such as a message box, work as usual. Two things still reach the run, as a request to
// stop: a click on the stop button, and the stop window's close box.
class InputBlocker : public QObject {
public:
    InputBlocker(const QList<QWidget*>& windows, const QWidget* stopButton = nullptr,
                 const QWidget* stopWindow = nullptr, std::function<void()> stop = {});
    ~InputBlocker() override;

    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool isBlocked(QObject* receiver) const;

    QSet<const QObject*> blocked_;
    const QWidget* stopButton_;
    const QWidget* stopWindow_;
    std::function<void()> stop_;
};

}  // namespace quillset::ui
