// SPDX-License-Identifier: Apache-2.0
#include "message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace quillset::ui {
namespace {

// More lines than this would make the box taller than a small screen.
constexpr int kMaxLinesShown = 12;

}  // namespace

void QtMessageBox::show(const QString& text)
{
    QWidget* parent = QApplication::activeWindow();
    if (parent == nullptr && mainWindow_ != nullptr && mainWindow_->isVisible()) {
        parent = mainWindow_;
    }
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quillset"), text, QMessageBox::Ok, parent);
    const QStringList lines = text.split(u'\n');
    if (lines.size() > kMaxLinesShown) {
        // The first lines and how many more there are; the whole text scrolls in the details.
        box.setText(lines.first(kMaxLinesShown).join(u'\n') +
                    QStringLiteral("\n... and %1 more lines (Show Details... lists them all).")
                        .arg(lines.size() - kMaxLinesShown));
        box.setDetailedText(text);
    }
    box.exec();
}

}  // namespace quillset::ui
