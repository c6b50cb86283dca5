// SPDX-License-Identifier: Apache-2.0
#include "info_windows.h"

namespace quillset::ui {

InfoWindows::InfoWindows(AboutForm::Services aboutServices, QObject* parent)
    : QObject(parent), aboutServices_(aboutServices)
{}

InfoWindows::~InfoWindows()
{
    closeAll();
}

void InfoWindows::closeAll()
{
    // A window closed earlier has already deleted itself and left its pointer null, so data() is
    // null and the delete does nothing.
    delete about_.data();
    delete help_.data();
}

template <typename Form, typename Create>
void InfoWindows::show(QPointer<Form>& form, Create create)
{
    // The pointer is null both before the first showing and after a close; an open window is only
    // brought forward, never duplicated.
    if (!form) {
        form = create();
        // Closing, by OK, Esc, Enter or the close box, destroys the window.
        form->setAttribute(Qt::WA_DeleteOnClose);
    }
    form->show();
    form->raise();
    form->activateWindow();
}

void InfoWindows::showAbout()
{
    show(about_, [this] { return new AboutForm(aboutServices_); });
}

void InfoWindows::showHelp()
{
    show(help_, [] { return new HelpForm; });
}

}  // namespace quillset::ui
