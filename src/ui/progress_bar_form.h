// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>

#include "engine/run_interfaces.h"

class QLabel;
class QProgressBar;

namespace quillset::ui {

// The progress window of a print run: a bar, the status text and the current file's path. It is
// shown by the submission, hidden between runs and never destroyed before the program ends.
class ProgressBarForm : public QWidget, public ProgressSink {
    Q_OBJECT

public:
    explicit ProgressBarForm(QWidget* parent = nullptr);

    QProgressBar* bar() const { return bar_; }
    QString statusText() const;
    QString itemText() const { return itemText_; }

    void setStatusText(const std::string& text) override;
    void setItemText(const std::string& text) override;
    void setProgressValue(float value) override;

private:
    // The run holds the window thread; let the windows repaint so the progress shows.
    void repaintNow();

    QProgressBar* bar_;
    QLabel* status_;
    QLabel* item_;
    QString itemText_;
    bool repainting_ = false;
};

}  // namespace quillset::ui
