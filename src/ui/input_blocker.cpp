// SPDX-License-Identifier: Apache-2.0
#include "input_blocker.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace quillset::ui {
namespace {

// A close counts only when spontaneous, from the window system's close box; a program's own
// close() passes.
bool isInputOrClose(const QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            return true;
        case QEvent::Close:
            return event->spontaneous();
        default:
            return false;
    }
}

}  // namespace

InputBlocker::InputBlocker(const QList<QWidget*>& windows, const QWidget* stopButton,
                           const QWidget* endWindow, const QWidget* stayWindow,
                           std::function<void(Stop)> stop)
    : stopButton_(stopButton),
      endWindow_(endWindow),
      stayWindow_(stayWindow),
      stop_(std::move(stop))
{
    // Both the widget and its QWindow are kept, since the window system delivers some events to
    // the QWindow rather than to the widget.
    for (QWidget* window : windows) {
        blocked_.insert(window);
        if (window->windowHandle() != nullptr) {
            blocked_.insert(window->windowHandle());
        }
    }
    // An application-wide filter sees every object's events first, so children of blocked windows
    // are caught too.
    qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker()
{
    qApp->removeEventFilter(this);
}

bool InputBlocker::isBlocked(QObject* receiver) const
{
    // A widget is judged by its top-level window, so any child of a blocked window is blocked.
    if (auto* widget = qobject_cast<QWidget*>(receiver)) {
        return blocked_.contains(widget->window());
    }
    return receiver->isWindowType() && blocked_.contains(receiver);
}

bool InputBlocker::eventFilter(QObject* receiver, QEvent* event)
{
    if (!isInputOrClose(event) || !isBlocked(receiver)) {
        return false;
    }
    // The callback runs only when one was given; with or without it the event is swallowed.
    if (const std::optional<Stop> stop = stopAskedBy(receiver, event); stop && stop_) {
        stop_(*stop);
    }
    return true;
}

bool InputBlocker::isWindowOf(const QObject* receiver, const QWidget* window)
{
    return window != nullptr && (receiver == window || receiver == window->windowHandle());
}

std::optional<InputBlocker::Stop> InputBlocker::stopAskedBy(QObject* receiver, QEvent* event) const
{
    switch (event->type()) {
        case QEvent::Close:
            // The end window is checked first, so one window passed as both end and stay window
            // asks to stop and end.
            if (isWindowOf(receiver, endWindow_)) {
                return Stop::AndEnd;
            }
            if (isWindowOf(receiver, stayWindow_)) {
                return Stop::AndStay;
            }
            return std::nullopt;
        case QEvent::MouseButtonRelease:
            // Only the release asks to stop; the press before it is swallowed like any other
            // input.
            return onStopButton(receiver, event) ? std::optional(Stop::AndEnd) : std::nullopt;
        case QEvent::KeyPress:
            // Esc asks to stop whichever blocked widget has focus.
            return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
                       ? std::optional(Stop::AndStay)
                       : std::nullopt;
        default:
            return std::nullopt;
    }
}

bool InputBlocker::onStopButton(QObject* receiver, QEvent* event) const
{
    if (stopButton_ == nullptr || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
        return false;
    }
    if (receiver == stopButton_) {
        return true;
    }
    // The window system hands a person's click to the window first: where it lands decides.
    const QWidget* window = stopButton_->window();
    if (!receiver->isWindowType() || receiver != window->windowHandle()) {
        return false;
    }
    // Window coordinates are mapped into the button's: with the button's top-left at (90, 40) in
    // the window, a click at (100, 50) becomes (10, 10), inside an 80 by 24 rect().
    const QPoint at =
        stopButton_->mapFrom(window, static_cast<QMouseEvent*>(event)->position().toPoint());
    return stopButton_->isVisible() && stopButton_->rect().contains(at);
}

}  // namespace quillset::ui
