// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "engine/run_interfaces.h"

namespace quillset::ui {

// The one way the program tells the user something: a message box titled Quillset with an OK
// button. Tests pass their own to read the text instead of showing it.
class MessageBox : public MessageSink {
public:
    virtual void show(const QString& text) = 0;

    void showMessage(const std::string& text) override { show(QString::fromStdString(text)); }
};

class QtMessageBox : public MessageBox {
public:
    void show(const QString& text) override;
    // The window a box stands over when none of the program's windows is active, as just after
    // the main window first shows.
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

private:
    QPointer<QWidget> mainWindow_;
};

}  // namespace quillset::ui
