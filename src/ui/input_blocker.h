// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QSet>

class QWidget;
class QWindow;

namespace quillset::ui {

// While it lives, keyboard and mouse input to the given windows, and their close boxes, are
// discarded, not queued: nothing re-enters the print run or replays after it. Windows opened
// later, such as a message box, work as usual.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(const QList<QWidget*>& windows);
    ~InputBlocker() override;

    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool isBlocked(QObject* receiver) const;

    QSet<const QObject*> blocked_;
};

}  // namespace quillset::ui
