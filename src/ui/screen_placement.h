// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace quillset::ui {

// The window rectangle moved up and left only as far as needed to lie on the available area,
// never past its top-left corner.
QRect keptOnScreen(const QRect& window, const QRect& available);

// Places a top-level window so that its client area's top-left corner stands at clientTopLeft
// (clientTop pixels below the window's own top, under a menu bar), on the screen there, kept on
// that screen's available area.
void placeWindow(QWidget& window, const QPoint& clientTopLeft, int clientTop = 0);

}  // namespace quillset::ui
