#include "info_windows.h"

namespace quillset::ui {

InfoWindows::InfoWindows(AboutForm::Services aboutServices, QObject* parent)
    : QObject(parent), aboutServices_(aboutServices)
{}

InfoWindows::~InfoWindows() = default;

template <typename Form, typename Create>
void InfoWindows::show(std::unique_ptr<Form>& form, Create create)
{
    if (!form) {
        form = create();
        // Closing, by OK, Esc, Enter or the close box, destroys the window once its handler
        // has returned.
        connect(form.get(), &QDialog::finished, this, [&form] { form.release()->deleteLater(); });
    }
    form->show();
    form->raise();
    form->activateWindow();
}

void InfoWindows::showAbout()
{
    show(about_, [this] { return std::make_unique<AboutForm>(aboutServices_); });
}

void InfoWindows::showHelp()
{
    show(help_, [] { return std::make_unique<HelpForm>(); });
}

}  // namespace quillset::ui
