// SPDX-License-Identifier: Apache-2.0
#include "screen_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quillset::ui {

// Example: a 400x300 window at (900,700) on a 1024x768 area starting at (0,0) moves to (624,468).
// A window larger than the area keeps its top-left on the area's corner and overhangs, because the
// top-left clamp comes last.
QRect keptOnScreen(const QRect& window, const QRect& available)
{
    QRect kept = window;
    if (kept.right() > available.right()) {
        kept.moveRight(available.right());
    }
    if (kept.bottom() > available.bottom()) {
        kept.moveBottom(available.bottom());
    }
    kept.moveTopLeft(
        QPoint(std::max(kept.left(), available.left()), std::max(kept.top(), available.top())));
    return kept;
}

void placeWindow(QWidget& window, const QPoint& clientTopLeft, int clientTop)
{
    const QRect designed(clientTopLeft - QPoint(0, clientTop), window.size());
    // A point that lies off every screen falls back to the primary screen. With no screen at all,
    // the designed rectangle is used as it is.
    const QScreen* screen = QGuiApplication::screenAt(clientTopLeft);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    window.setGeometry(screen ? keptOnScreen(designed, screen->availableGeometry()) : designed);
}

}  // namespace quillset::ui
