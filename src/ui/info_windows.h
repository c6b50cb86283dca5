#pragma once

#include <QObject>

#include <memory>

#include "info_forms.h"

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

    AboutForm* about() const { return about_.get(); }
    HelpForm* help() const { return help_.get(); }

private:
    template <typename Form, typename Create>
    void show(std::unique_ptr<Form>& form, Create create);

    AboutForm::Services aboutServices_;
    std::unique_ptr<AboutForm> about_;
    std::unique_ptr<HelpForm> help_;
};

}  // namespace quillset::ui
