// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QSet>

class QWidget;
class QWindow;

namespace quillset::ui {

// While it lives, keyboard and mouse input to the given windows, and their close boxes, are
// discarded, not queued: nothing re-enters the print run or replays after it. Windows opened
// later, such as a message box, work as usual. A few things still reach the run, as a request
// to stop: a click on the stop button and the end window's close box ask to stop and end the
// program; Esc and the stay window's close box ask to stop and keep it open. A click counts
// whether the window system delivers it to the button's window, as a person's does, or a
// program sends it to the button itself.
class InputBlocker : public QObject {
public:
    enum class Stop { AndEnd, AndStay };

    InputBlocker(const QList<QWidget*>& windows, const QWidget* stopButton = nullptr,
                 const QWidget* endWindow = nullptr, const QWidget* stayWindow = nullptr,
                 std::function<void(Stop)> stop = {});
    ~InputBlocker() override;

    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool isBlocked(QObject* receiver) const;
    // What a blocked event asks of the run, if anything.
    std::optional<Stop> stopAskedBy(QObject* receiver, QEvent* event) const;
    bool onStopButton(QObject* receiver, QEvent* event) const;
    static bool isWindowOf(const QObject* receiver, const QWidget* window);

    QSet<const QObject*> blocked_;
    const QWidget* stopButton_;
    const QWidget* endWindow_;
    const QWidget* stayWindow_;
    std::function<void(Stop)> stop_;
};

}  // namespace quillset::ui
