// SPDX-License-Identifier: Apache-2.0
#include "up_down_control.h"

#include <QKeyEvent>
#include <QToolButton>

namespace quillset::ui {

UpDownControl::UpDownControl(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    setFocusPolicy(Qt::StrongFocus);
    for (QToolButton* arrow : {up_, down_}) {
        // The arrows never take the focus, so it stays on the control and keyPressEvent sees Up
        // and Down. With auto-repeat off, holding an arrow down gives one click.
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(false);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
    connect(up_, &QToolButton::clicked, this, &UpDownControl::upClicked);
    connect(down_, &QToolButton::clicked, this, &UpDownControl::downClicked);
}

void UpDownControl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up) {
        emit upClicked();
    } else if (event->key() == Qt::Key_Down) {
        emit downClicked();
    } else {
        // Other keys go to QWidget, so Tab and the rest keep their usual meaning.
        QWidget::keyPressEvent(event);
    }
}

void UpDownControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // An odd height gives the extra pixel to the down arrow: 19 splits into 9 and 10.
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

}  // namespace quillset::ui
