#include "message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace quillset::ui {

void QtMessageBox::show(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quillset"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

}  // namespace quillset::ui
