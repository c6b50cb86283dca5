// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

namespace quillset::ui {

// The log of the last print run, a line a file as it was finished: what printed, what failed
// and why, what a sheet left out. It stays open beside the main window and follows a run that
// is going on.
class RunLogWindow : public QDialog {
    Q_OBJECT

public:
    explicit RunLogWindow(QWidget* parent);

    void setLines(const QStringList& lines);
    void addLine(const QString& line);
    QString text() const;

private:
    QPlainTextEdit* view_;
};

}  // namespace quillset::ui
