#pragma once

#include <QString>

#include "engine/run_interfaces.h"

class QWidget;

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
};

}  // namespace quillset::ui
