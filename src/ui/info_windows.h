// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QPointer>

#include "ui/info_forms.h"

namespace quillset::ui {

// Keeps at most one About and one Help window. Showing an open one activates it; a closed one
// is destroyed, so the next showing creates it afresh.
class InfoWindows : public QObject {
    Q_OBJECT

public:
    explicit InfoWindows(AboutForm::Services aboutServices, QObject* parent = nullptr);
    ~InfoWindows() override;

    void showAbout();
    void showHelp();
    void closeAll();

    AboutForm* about() const { return about_; }
    HelpForm* help() const { return help_; }

private:
    template <typename Form, typename Create>
    void show(QPointer<Form>& form, Create create);

    AboutForm::Services aboutServices_;
    // Each window deletes itself when closed, which clears its pointer here.
    QPointer<AboutForm> about_;
    QPointer<HelpForm> help_;
};

}  // namespace quillset::ui
