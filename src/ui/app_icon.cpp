// SPDX-License-Identifier: Apache-2.0
#include "app_icon.h"

namespace quillset::ui {

QPixmap quillsetIcon()
{
    // A resource that is missing gives a null pixmap.
    return QPixmap(QStringLiteral(":/icons/classic-32.png"));
}

QIcon builtInWindowIcon()
{
    QIcon builtIn;
    // Each size is added as its own file, so Qt can choose the nearest size instead of scaling one
    // image.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        builtIn.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    return builtIn;
}

QIcon windowIcon()
{
    // The built-in icon is built on every call as the fallback.
    return QIcon::fromTheme(QString::fromUtf16(kApplicationId), builtInWindowIcon());
}

}  // namespace quillset::ui
