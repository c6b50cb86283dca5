// SPDX-License-Identifier: Apache-2.0
#include "run_log_window.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quillset::ui {

RunLogWindow::RunLogWindow(QWidget* parent) : QDialog(parent), view_(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("RunLog"));
    setWindowTitle(QStringLiteral("Quillset Run Log"));
    view_->setObjectName(QStringLiteral("RunLogText"));
    view_->setReadOnly(true);
    // No wrapping keeps each file's outcome on one row; long lines scroll sideways.
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setAccessibleName(QStringLiteral("The last print run's log"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close emits rejected; closing only hides the dialog, which keeps its text for the next
    // showing.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addWidget(buttons);
    resize(640, 320);
}

void RunLogWindow::setLines(const QStringList& lines)
{
    // Replaces the whole text, so setLines starts a log afresh while addLine extends it at the
    // end.
    view_->setPlainText(lines.join(u'\n'));
}

void RunLogWindow::addLine(const QString& line)
{
    view_->appendPlainText(line);
}

QString RunLogWindow::text() const
{
    // Returns all the lines joined by newlines, as shown.
    return view_->toPlainText();
}

}  // namespace quillset::ui
