// SPDX-License-Identifier: Apache-2.0
#include "input_blocker.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace quillset::ui {
namespace {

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
                           const QWidget* stopWindow, std::function<void()> stop)
    : stopButton_(stopButton), stopWindow_(stopWindow), stop_(std::move(stop))
{
    for (QWidget* window : windows) {
        blocked_.insert(window);
        if (window->windowHandle() != nullptr) {
            blocked_.insert(window->windowHandle());
        }
    }
    qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker()
{
    qApp->removeEventFilter(this);
}

bool InputBlocker::isBlocked(QObject* receiver) const
{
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
    const bool closesStopWindow =
        event->type() == QEvent::Close && stopWindow_ != nullptr &&
        (receiver == stopWindow_ || receiver == stopWindow_->windowHandle());
    const bool asksToStop = closesStopWindow || (event->type() == QEvent::MouseButtonRelease &&
                                                 receiver == stopButton_ && stopButton_ != nullptr);
    if (asksToStop && stop_) {
        stop_();
    }
    return true;
}

}  // namespace quillset::ui
