#include "app_icon.h"

#include <QPainter>
#include <QPolygon>

namespace quillset::ui {

QPixmap quillsetIcon()
{
    QPixmap icon(32, 32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    // The sheet with its frame and title block.
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(3, 5, 22, 24);
    painter.setPen(Qt::darkBlue);
    painter.drawRect(5, 7, 18, 20);
    painter.drawLine(13, 23, 23, 23);
    painter.drawLine(13, 23, 13, 27);
    painter.setPen(Qt::darkGray);
    painter.drawLine(7, 11, 17, 11);
    painter.drawLine(7, 14, 14, 14);
    painter.drawEllipse(QPoint(10, 19), 2, 2);
    // The quill across its corner.
    painter.setPen(Qt::darkRed);
    painter.setBrush(Qt::red);
    painter.drawPolygon(QPolygon({QPoint(30, 1), QPoint(22, 6), QPoint(17, 17), QPoint(26, 8)}));
    painter.setPen(Qt::black);
    painter.drawLine(17, 17, 14, 22);
    return icon;
}

QIcon windowIcon()
{
    QIcon builtIn;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        builtIn.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    return QIcon::fromTheme(QString::fromUtf16(kApplicationId), builtIn);
}

}  // namespace quillset::ui
