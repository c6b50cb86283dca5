// SPDX-License-Identifier: Apache-2.0
// What a screen reader, a file manager and a desktop see of the windows: a name for every control
// a user can reach with the keyboard, files dropped onto the print list, and the window icon.
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "main_window_fixture.h"
#include "ui/app_icon.h"
#include "ui/info_windows.h"
#include "ui/print_list_box.h"
#include "ui/progress_bar_form.h"

namespace quillset {
namespace {

// The controls of a window's focus chain that Tab can reach and that have no accessible name:
// what a screen reader would announce as a bare "combo box" or "list".
QStringList namelessControls(QWidget* window)
{
    QStringList nameless;
    int focusable = 0;
    QWidget* widget = window;
    do {
        widget = widget->nextInFocusChain();
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(window)) {
            continue;
        }
        // An editable combo box's own line edit speaks for the combo box.
        QWidget* control =
            qobject_cast<QComboBox*>(widget->parentWidget()) ? widget->parentWidget() : widget;
        ++focusable;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        if (accessible == nullptr || accessible->text(QAccessible::Name).trimmed().isEmpty()) {
            nameless << control->objectName();
        }
    } while (widget != window);
    if (focusable == 0) {
        nameless << "(no control can take the focus)";
    }
    return nameless;
}

class PeopleAndDesktop : public fakes::MainWindowTest {};

TEST_F(PeopleAndDesktop, EveryControlEveryWindowLetsTheKeyboardReachHasAName)
{
    printers = {"Office", "Plotter"};
    createWindow();
    EXPECT_EQ(namelessControls(window.get()), QStringList{});

    // The six rows of the settings panel say which size they set.
    const QAccessibleInterface* fit =
        QAccessible::queryAccessibleInterface(window->findChild<QWidget*>("ScaleToFit_3"));
    EXPECT_EQ(fit->text(QAccessible::Name), "D-Size Sheets: Scale To Fit");
    const QAccessibleInterface* printer =
        QAccessible::queryAccessibleInterface(window->findChild<QWidget*>("PrinterList_0"));
    EXPECT_EQ(printer->text(QAccessible::Name), "A-Size Sheets printer");

    window->findChild<QAction*>("About")->trigger();
    ASSERT_NE(window->infoWindows()->about(), nullptr);
    EXPECT_EQ(namelessControls(window->infoWindows()->about()), QStringList{});
    window->findChild<QAction*>("HelpSteps")->trigger();
    ASSERT_NE(window->infoWindows()->help(), nullptr);
    EXPECT_EQ(namelessControls(window->infoWindows()->help()), QStringList{});
    window->infoWindows()->about()->close();
    window->infoWindows()->help()->close();
}

TEST_F(PeopleAndDesktop, FilesDroppedOntoThePrintListJoinItLikeAddAll)
{
    createWindow();
    auto* list = window->findChild<ui::PrintListBox*>("PrintList");
    list->append({"/drawings/first.drw"});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/sets/harbour.pdf"), QUrl("https://example.org/x.drw"),
                  QUrl::fromLocalFile("/drawings/first.drw")});
    const QPoint at = list->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Any local file, duplicates kept, in the order dropped; what is not a local file is not.
    EXPECT_EQ(list->entries(),
              (QStringList{"/drawings/first.drw", "/sets/harbour.pdf", "/drawings/first.drw"}));

    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    refused.ignore();
    QCoreApplication::sendEvent(list->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(PeopleAndDesktop, AFolderDroppedOntoThePrintListAddsItsDrawingsNotItself)
{
    createWindow();
    const QString folder = dir.filePath("set");
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    for (const char* name : {"b.DRW", "a.orvdrw", "notes.txt", "sub/c.drw"}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto* list = window->findChild<ui::PrintListBox*>("PrintList");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder + "/"), QUrl::fromLocalFile("/sets/harbour.pdf")});
    const QPoint at = list->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    // The folder's drawings in the file list's order, as Add All adds them; no subfolder.
    EXPECT_EQ(list->entries(),
              (QStringList{folder + "/a.orvdrw", folder + "/b.DRW", "/sets/harbour.pdf"}));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
}

TEST(WindowIcon, IsBuiltInAtEverySizeTheThemeHas)
{
    // No icon theme in the test's environment holds Quillset's: the built-in pictures serve.
    const QIcon icon = ui::windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    }
}

}  // namespace
}  // namespace quillset
