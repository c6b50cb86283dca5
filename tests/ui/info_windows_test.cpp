// SPDX-License-Identifier: Apache-2.0
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

#include "main_window_fixture.h"
#include "ui/info_windows.h"
#include "ui/twips.h"

namespace quillset {
namespace {

using ui::twipsRect;

// Opens About and Help through their menu entries, as a user would, and reads their controls by
// object name.
class InfoWindowsTest : public fakes::MainWindowTest {
protected:
    QAction* menuEntry(const QString& name) const
    {
        // EXPECT rather than ASSERT is used here because Google Test's fatal assertions need a
        // void function. The entry must exist and be enabled for trigger to open anything.
        QAction* entry = window->findChild<QAction*>(name);
        EXPECT_NE(entry, nullptr);
        EXPECT_TRUE(entry->isEnabled());
        return entry;
    }

    ui::AboutForm* openAbout()
    {
        menuEntry("About")->trigger();
        // After the trigger, infoWindows() holds the form it opened. The wait makes sure it is on
        // screen before the test looks at focus or geometry.
        ui::AboutForm* about = window->infoWindows()->about();
        EXPECT_NE(about, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(about));
        return about;
    }

    ui::HelpForm* openHelp()
    {
        menuEntry("HelpSteps")->trigger();
        ui::HelpForm* help = window->infoWindows()->help();
        EXPECT_NE(help, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(help));
        return help;
    }

    static void flushDeletes()
    {
        // Delivers pending deleteLater events at once, so a form closed with delete-on-close is
        // already gone when a QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QWidget* nextTabStop(QWidget* widget)
    {
        // Walks the focus chain and skips widgets that do not take Tab focus, giving the widget
        // Tab would move to.
        do {
            widget = widget->nextInFocusChain();
        } while (!(widget->focusPolicy() & Qt::TabFocus));
        return widget;
    }

    static QString labelText(QWidget* form, const char* name)
    {
        return form->findChild<QLabel*>(name)->text();
    }
};

TEST_F(InfoWindowsTest, AboutShowsItsDesign)
{
    createWindow();
    ui::AboutForm* about = openAbout();
    EXPECT_EQ(about->windowTitle(), "About Quillset");
    // The design sizes are in twips, and twipsSize and twips turn them into the pixels the form is
    // given.
    EXPECT_EQ(about->size(), ui::twipsSize(5730, 3990));
    EXPECT_EQ(about->geometry().topLeft(), QPoint(ui::twips(2340), ui::twips(1935)));
    EXPECT_FALSE(about->isModal());
    EXPECT_FALSE(about->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(labelText(about, "lblTitle"), "Quillset 1.0");
    EXPECT_EQ(labelText(about, "lblDescription"),
              "This utility will print a list of Orvanta drawing documents.  Files can be added to "
              "the list by double-clicking in the file list or by using one of the \"Add\" "
              "buttons.  Each file will be loaded in the current session of Orvanta, if one is "
              "found, or loaded into a background Orvanta session if an existing session is not "
              "running.  Printer choice and print scale can be chosen based on size of the sheet "
              "being printed. Multi-sheet drawings with varying sheet size are fully supported.   "
              "These values will be saved to the registry and retrieved for the next program "
              "run.   Currently supports A-E size sheets but can be expanded as outlined in "
              "Quillset.");
    // The disclaimer label exists and keeps its designed place, but holds no text.
    EXPECT_EQ(labelText(about, "lblDisclaimer"), "");
    const struct {
        const char* name;
        QRect rect;
    } controls[] = {
        {"picIcon", twipsRect(240, 240, 540, 540)},
        {"lblTitle", twipsRect(1050, 240, 3885, 240)},
        {"lblDescription", twipsRect(1050, 525, 4485, 2250)},
        {"lblDisclaimer", twipsRect(255, 2985, 3870, 825)},
        {"cmdOK", twipsRect(4245, 2985, 1260, 345)},
        {"cmdSysInfo", twipsRect(4260, 3435, 1245, 345)},
    };
    for (const auto& c : controls) {
        // Names the control in any failure message, since one loop checks all six.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(about->findChild<QWidget*>(c.name)->geometry(), c.rect);
    }
    EXPECT_EQ(about->findChild<QPushButton*>("cmdSysInfo")->text(), "&System Info...");
    EXPECT_EQ(about->findChild<QLabel*>("lblTitle")->palette().color(QPalette::WindowText),
              Qt::black);
    EXPECT_EQ(about->findChild<QLabel*>("picIcon")->pixmap().size(), QSize(32, 32));
    // Focus starts on OK; Tab goes on to the icon, then to System Info.
    EXPECT_EQ(about->focusWidget(), about->okButton());
    // This pins the Tab order: OK, then the icon, then System Info.
    EXPECT_EQ(nextTabStop(about->okButton())->objectName(), "picIcon");
    EXPECT_EQ(nextTabStop(nextTabStop(about->okButton()))->objectName(), "cmdSysInfo");
}

TEST_F(InfoWindowsTest, AboutsButtonsStandAtTheirDesignedPixels)
{
    createWindow();
    ui::AboutForm* about = openAbout();
    ASSERT_NE(about, nullptr);
    // These pixels are the twips of the previous test divided by 15. For example, twipsRect(4245,
    // 2985, 1260, 345) gives 283, 199, 84, 23, and 240 and 540 twips give 16 and 36.
    EXPECT_EQ(about->findChild<QWidget*>("cmdOK")->geometry(), QRect(283, 199, 84, 23));
    EXPECT_EQ(about->findChild<QWidget*>("picIcon")->geometry(), QRect(16, 16, 36, 36));
}

TEST_F(InfoWindowsTest, HelpShowsTheFourSteps)
{
    createWindow();
    ui::HelpForm* help = openHelp();
    EXPECT_EQ(help->windowTitle(), "Quillset Help");
    EXPECT_EQ(help->size(), ui::twipsSize(5730, 3930));
    EXPECT_EQ(labelText(help, "lblDescription"),
              "1. Use the Explorer interface to locate Orvanta Drawing files (*.orvdrw, *.drw) for "
              "printing.");
    EXPECT_EQ(labelText(help, "Label1"),
              "2. Add files to the print list by double-clicking the file, or by selecting the "
              "file(s) and choosing \"Add Selected\".  To add all files from the current "
              "directory, choose the \"Add All\" button.");
    EXPECT_EQ(labelText(help, "Label2"),
              "3. Once you have chosen all the files to be printed, select the \"Submit Batch\" "
              "button.  All files that appear in the \"Files to be Printed\" list will be loaded "
              "and printed.");
    EXPECT_EQ(labelText(help, "Label3"),
              "4. If specific printer settings have not been made on the Advanced Page, then "
              "values from your last program run will be used. These values are stored and read "
              "from the registry.");
    EXPECT_EQ(help->findChild<QWidget*>("Label3")->geometry(), twipsRect(960, 2160, 4245, 645));
    EXPECT_EQ(help->findChild<QWidget*>("lblDisclaimer")->geometry(),
              twipsRect(120, 3000, 3870, 825));
    EXPECT_EQ(help->focusWidget(), help->okButton());
}

TEST_F(InfoWindowsTest, ShowingTwiceGivesOneWindowAndClosingDestroysIt)
{
    createWindow();
    ui::AboutForm* first = openAbout();
    // A second open returns the same form rather than a new one.
    EXPECT_EQ(openAbout(), first);
    int visibleAbouts = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Counts the visible top-level widgets named frmAbout, so a hidden duplicate would not be
        // counted.
        visibleAbouts += w->objectName() == "frmAbout" && w->isVisible();
    }
    EXPECT_EQ(visibleAbouts, 1);

    QPointer<ui::AboutForm> closed(first);
    // Escape closes the form, and only after the deferred delete is flushed can its destruction be
    // seen.
    QTest::keyClick(first, Qt::Key_Escape);
    flushDeletes();
    EXPECT_TRUE(closed.isNull());
    // The info windows forget a destroyed form, so the next open builds a fresh one.
    EXPECT_EQ(window->infoWindows()->about(), nullptr);
    ui::AboutForm* second = openAbout();
    EXPECT_TRUE(second->isVisible());
}

TEST_F(InfoWindowsTest, OkEnterAndEscCloseEitherWindow)
{
    createWindow();
    const struct {
        const char* name;
        // Each way of closing is applied to a fresh pair of forms.
        std::function<void(QDialog*)> close;
    } ways[] = {
        {"OK clicked",
         [](QDialog* d) {
             QTest::mouseClick(d->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
         }},
        {"Enter", [](QDialog* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Return); }},
        {"Esc", [](QDialog* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Escape); }},
        {"close box", [](QDialog* d) { d->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        QPointer<QDialog> about(openAbout());
        QPointer<QDialog> help(openHelp());
        // Both forms are closed the same way before deletes are flushed, and each must then be
        // destroyed.
        way.close(about);
        way.close(help);
        flushDeletes();
        EXPECT_TRUE(about.isNull());
        EXPECT_TRUE(help.isNull());
    }
    // No way of closing may show a message.
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(InfoWindowsTest, EnterOnSystemInfoAndAltSStartTheLauncher)
{
    createWindow();
    ui::AboutForm* about = openAbout();
    about->sysInfoButton()->setFocus();
    // Enter on the focused System Info button shows the unavailable message, and About stays open.
    QTest::keyClick(about->sysInfoButton(), Qt::Key_Return);
    EXPECT_EQ(messages.shown, QStringList{"System Information Is Unavailable At This Time"});
    EXPECT_TRUE(about->isVisible());

    // The form must be the active window for Alt+S to reach its access key.
    about->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    QTest::keyClick(about->focusWidget(), Qt::Key_S, Qt::AltModifier);
    // An access key presses its button the way a click does, after the button shows it down.
    EXPECT_TRUE(QTest::qWaitFor([this] { return messages.shown.size() == 2; }, 30000));
    EXPECT_TRUE(about->isVisible());
}

TEST_F(InfoWindowsTest, BothCloseWithTheMainWindow)
{
    createWindow();
    QPointer<QDialog> about(openAbout());
    QPointer<QDialog> help(openHelp());
    // Cancel ends the program once, and both forms are destroyed along with the main window.
    QTest::mouseClick(control<QPushButton>("Cancel"), Qt::LeftButton);
    EXPECT_EQ(programEnded, 1);
    EXPECT_TRUE(about.isNull());
    EXPECT_TRUE(help.isNull());
}

}  // namespace
}  // namespace quillset
