// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDialog>

#include "platform/registry.h"
#include "platform/system_services.h"

class QLabel;
class QPushButton;

namespace quillset::ui {

class MessageBox;

// Either information window: a fixed dialog, not in the taskbar, whose OK button is both its
// default and its cancel button.
class InfoForm : public QDialog {
    Q_OBJECT

public:
    QPushButton* okButton() const { return ok_; }

protected:
    InfoForm(const QString& objectName, const QString& caption, const QSize& clientTwips);

    QLabel* addLabel(const char* name, const QString& text, const QRect& geometry);
    // The etched rule: a grey 1-pixel line over a white 2-pixel one.
    void addRule(const QRect& grey, const QRect& white);
    void addIconAndOk(const QRect& disclaimer);

    QLabel* icon_ = nullptr;
    QPushButton* ok_ = nullptr;
};

class AboutForm : public InfoForm {
    Q_OBJECT

public:
    struct Services {
        platform::Registry& registry;
        const platform::FileSearch& files;
        platform::ProcessStarter& processes;
        MessageBox& messages;
    };

    explicit AboutForm(Services services);

    QPushButton* sysInfoButton() const { return sysInfo_; }

private:
    void cmdSysInfo_Click();

    Services services_;
    QPushButton* sysInfo_ = nullptr;
};

class HelpForm : public InfoForm {
    Q_OBJECT

public:
    HelpForm();
};

}  // namespace quillset::ui
