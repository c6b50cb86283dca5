// SPDX-License-Identifier: Apache-2.0
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <functional>

#include "main_window_fixture.h"
#include "ui/directory_list.h"
#include "ui/drawing_file_list.h"
#include "ui/print_list_box.h"
#include "ui/screen_placement.h"
#include "ui/twips.h"

namespace quillset {
namespace {

using ui::twips;
using ui::twipsRect;

// One real double click: press, release, double-click, release (QTest's own sends two).
void doubleClick(QWidget* viewport, const QPoint& at)
{
    // The button state is LeftButton on the press and the double-click and NoButton on both
    // releases, as for a button held and then let go, so the view sees exactly one double-click
    // event between two ordinary clicks.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent delivers each event at once and returns only after the viewport has handled
        // it, so a test can check the lists straight after the call without processing the event
        // loop.
        QApplication::sendEvent(viewport, &event);
    }
}

// Opening for writing creates an empty file, which is enough for the listings. Because this is an
// ASSERT inside a void helper, a failed open fails the test but returns only from this helper, and
// the caller carries on.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Every lookup here goes through control<T>, which records a failure naming the object when no
// child of that name and type exists, so a renamed control shows up by name.
class MainWindow : public fakes::MainWindowTest {
protected:
    QListWidget* fileList() const { return control<QListWidget>("FileList"); }
    ui::PrintListBox* printList() const { return control<ui::PrintListBox>("PrintList"); }

    void click(const char* button)
    {
        // A real mouse click at the button's centre, so the button's own enabled state and clicked
        // signal decide what happens, as for a user.
        QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
    }

    void browseTo(const QString& path)
    {
        // Setting the folder list's path also refreshes the drawing list; the tests below read
        // FileList right after this call without touching it.
        ASSERT_TRUE(control<ui::DirectoryList>("DirList")->setPath(path));
    }

    void clickItem(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = {})
    {
        // Item views take mouse events on their viewport, so the click goes there, at the centre
        // of the row's visual rectangle. A Ctrl modifier adds the row to the selection instead of
        // replacing it.
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    // Expected paths are always built here with the native separator, so they compare equal to the
    // paths the lists report.
    QString inDir(const QString& name) const { return dir.path() + QDir::separator() + name; }
};

TEST_F(MainWindow, OpensNarrowWithAnEmptyListAndTheFocusInTheFileList)
{
    createWindow();
    EXPECT_EQ(window->windowTitle(), "Quillset");
    // The twips conversion runs at 15 twips a pixel, as the pixel test below expects: 7200 / 15 =
    // 480.
    EXPECT_EQ(window->outerWidth(), twips(7200));
    EXPECT_FALSE(control<QFrame>("Line1")->isVisible());
    EXPECT_EQ(printList()->count(), 0);
    EXPECT_EQ(window->focusWidget(), fileList());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    // 8070 twips is 538 pixels of client area below the menu bar.
    EXPECT_EQ(window->centralWidget()->height(), twips(8070));
    // The client area, below the menu bar, stands at the designed place (the screen has room).
    EXPECT_EQ(window->centralWidget()->mapToGlobal(QPoint(0, 0)), QPoint(twips(885), twips(2430)));
}

TEST_F(MainWindow, WhatIsBuiltJustAfterTheWindowShowsIsThereOnceItIsUp)
{
    createWindow();
    auto* folders = control<ui::DirectoryList>("DirList");
    // qWaitFor keeps processing events until the predicate holds or its timeout passes. An icon on
    // the first folder row is taken as the sign that the late build has run; every row is then
    // checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !folders->item(0)->icon().isNull(); }));
    for (int i = 0; i < folders->count(); ++i) {
        EXPECT_FALSE(folders->item(i)->icon().isNull()) << i;
    }
    // The settings panel beyond the narrow edge: every row there, shown, with its stored values.
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(control<QWidget>(QString("PrinterList_%1").arg(i))->isVisibleTo(window.get()));
        EXPECT_TRUE(
            control<QWidget>(QString("UpDownSizeScale_%1").arg(i))->isVisibleTo(window.get()));
    }
}

TEST_F(MainWindow, ControlsStandWhereDesigned)
{
    createWindow();
    // A null caption means the control has no text of its own to check; each rectangle is given in
    // twips relative to the control's parent.
    const struct {
        const char* name;
        QRect rect;
        const char* caption;
    } cases[] = {
        {"Drives", twipsRect(240, 120, 2415, 315), nullptr},
        {"DirList", twipsRect(210, 435, 2415, 4590), nullptr},
        {"Label5", twipsRect(2760, 240, 1785, 240), "Orvanta Drawings:"},
        {"FileList", twipsRect(2760, 480, 2775, 4575), nullptr},
        {"AddFile", twipsRect(5760, 480, 1215, 495), "Add Selected"},
        {"AddAllFiles", twipsRect(5760, 1080, 1215, 495), "Add All"},
        {"AdvancedOptions", twipsRect(5640, 4560, 1215, 495), "Advanced -->"},
        {"Label2", twipsRect(240, 5280, 2265, 360), "Files to be Printed"},
        {"PrintList", twipsRect(240, 5520, 5295, 2400), nullptr},
        {"RemoveFile", twipsRect(5640, 5520, 1215, 495), "Remove Item"},
        {"ClearList", twipsRect(5640, 6120, 1215, 495), "Clear List"},
        {"SubmitPrintJob", twipsRect(5640, 6720, 1215, 495), "Submit Batch"},
        {"Cancel", twipsRect(5640, 7320, 1215, 495), "Cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* widget = control<QWidget>(c.name);
        EXPECT_EQ(widget->geometry(), c.rect);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), c.caption);
            // With neither default nor autoDefault set, Enter in the window presses no button.
            EXPECT_FALSE(button->isDefault() || button->autoDefault());
            // No ampersand means no underlined mnemonic and no Alt shortcut for the button.
            EXPECT_FALSE(button->text().contains('&'));
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), c.caption);
        }
    }
    const QRect line = control<QWidget>("Line1")->geometry();
    // The line must cover x = 7080 twips (472 pixels), which is inside the 7200-twip narrow width.
    EXPECT_TRUE(line.left() <= twips(7080) && line.right() >= twips(7080));
    // The vertical span runs from -240 twips (-16 pixels, above the client area) to 7800 twips
    // (520 pixels). The one-pixel tolerance on each end absorbs rounding of the conversion.
    EXPECT_TRUE(line.top() <= twips(-240) + 1 && line.bottom() >= twips(7800) - 1);
    EXPECT_EQ(control<QPushButton>("AddFile")->toolTip(), "\"Add Selected Files\"");
    // The quotes are part of the text. "Add Selected Files" has 18 characters and the two quotes
    // make 20, so the size check fails if either quote is dropped or an extra character slips in.
    EXPECT_EQ(control<QPushButton>("AddFile")->toolTip().size(), 20);
    EXPECT_EQ(control<QPushButton>("AddAllFiles")->toolTip(),
              "\"Add All Files in this directory\"");
    // 31 characters of text plus two quotes give 33.
    EXPECT_EQ(control<QPushButton>("AddAllFiles")->toolTip().size(), 33);
}

// The same places in plain pixels, so that a wrong twips-per-pixel factor cannot pass unseen.
TEST_F(MainWindow, ControlsStandAtTheirDesignedPixels)
{
    createWindow();
    // 240/15 = 16, 120/15 = 8, 2415/15 = 161 and 315/15 = 21. With any other factor these numbers
    // would not match, even if the twips test still agreed with itself.
    EXPECT_EQ(control<QWidget>("Drives")->geometry(), QRect(16, 8, 161, 21));
    EXPECT_EQ(control<QWidget>("FileList")->geometry(), QRect(184, 32, 185, 305));
    // 5640/15 = 376, 6720/15 = 448, 1215/15 = 81 and 495/15 = 33.
    EXPECT_EQ(control<QWidget>("SubmitPrintJob")->geometry(), QRect(376, 448, 81, 33));
    EXPECT_EQ(window->outerWidth(), 480);
}

TEST_F(MainWindow, HelpMenuHoldsHelpAndAboutWithoutShortcuts)
{
    createWindow();
    const QList<QAction*> menus = window->menuBar()->actions();
    // The menu bar holds exactly one menu, Help.
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), "Help");
    const QList<QAction*> entries = menus[0]->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), "Help");
    EXPECT_EQ(entries[1]->text(), "About");
    for (QAction* entry : entries) {
        // An empty key sequence means neither entry can be reached by a key combination.
        EXPECT_TRUE(entry->shortcut().isEmpty());
    }
}

TEST_F(MainWindow, TabRunsThroughTheDesignedOrder)
{
    createWindow();
    // Row 0 runs Printer, Scale to fit, Numeric, UpDown, Paper. Rows 1 to 5 run the other way,
    // from Paper to Printer, with AdvancedOptions sitting between PrinterList_0 and ScaleToFit_0.
    const QStringList expected{"FileList",
                               "DirList",
                               "Drives",
                               "PrintList",
                               "AddFile",
                               "RemoveFile",
                               "SubmitPrintJob",
                               "Cancel",
                               "ClearList",
                               "PrinterList_0",
                               "AdvancedOptions",
                               "ScaleToFit_0",
                               "NumericScale_0",
                               "UpDownSizeScale_0",
                               "PaperList_0",
                               "PaperList_1",
                               "UpDownSizeScale_1",
                               "NumericScale_1",
                               "ScaleToFit_1",
                               "PrinterList_1",
                               "PaperList_2",
                               "UpDownSizeScale_2",
                               "NumericScale_2",
                               "ScaleToFit_2",
                               "PrinterList_2",
                               "PaperList_3",
                               "UpDownSizeScale_3",
                               "NumericScale_3",
                               "ScaleToFit_3",
                               "PrinterList_3",
                               "PaperList_4",
                               "UpDownSizeScale_4",
                               "NumericScale_4",
                               "ScaleToFit_4",
                               "PrinterList_4",
                               "PaperList_5",
                               "UpDownSizeScale_5",
                               "NumericScale_5",
                               "ScaleToFit_5",
                               "PrinterList_5",
                               "Options",
                               "AddAllFiles"};
    QStringList order;
    QWidget* widget = fileList();
    // The focus chain is circular, so following nextInFocusChain from the file list comes back to
    // it, and that return ends the walk.
    do {
        // Only named widgets that take Tab focus and belong to this window are kept. This drops
        // unnamed inner widgets such as viewports and spin box editors. Enabled state is not
        // checked, so disabled boxes still count.
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().isEmpty() &&
            widget->window() == window.get()) {
            order << widget->objectName();
        }
        widget = widget->nextInFocusChain();
    } while (widget != fileList());
    // Disabled scale boxes are skipped by Tab, but they keep their place in the chain.
    EXPECT_EQ(order, expected);
}

TEST_F(MainWindow, AddAllAppendsTheListedDrawingsInOrder)
{
    // Every format the host opens is listed, whatever the case of its extension.
    for (const char* name : {"A.DRW", "B.ORVDRW", "C.TXT", ".hidden.drw", "d.dxf", "e.Pdf", "f.svg",
                             "g.SVGZ", "h.svg.bak", "i.DWG"}) {
        touch(inDir(name));
    }
    // A folder whose name ends in a drawing extension must not be listed as a drawing.
    QDir(dir.path()).mkdir("folder.drw");
    createWindow();
    browseTo(dir.path());
    QStringList listed;
    for (int i = 0; i < fileList()->count(); ++i) {
        listed << fileList()->item(i)->text();
    }
    // Of the ten files, C.TXT has no drawing extension, .hidden.drw is hidden and h.svg.bak ends
    // in .bak, so seven remain. The folder.drw directory is left out as well.
    const QStringList drawings{"A.DRW", "B.ORVDRW", "d.dxf", "e.Pdf", "f.svg", "g.SVGZ", "i.DWG"};
    EXPECT_EQ(listed, drawings);
    click("AddAllFiles");
    QStringList joined;
    for (const QString& name : drawings) {
        joined << inDir(name);
    }
    // The print list receives full paths, in the order the file list shows them.
    EXPECT_EQ(printList()->entries(), joined);
}

TEST_F(MainWindow, AddSelectedAppendsTheSelectionEachTime)
{
    for (const char* name : {"1.drw", "2.drw", "3.drw", "4.drw", "5.drw"}) {
        touch(inDir(name));
    }
    createWindow();
    browseTo(dir.path());
    click("AddFile");
    // With nothing selected, Add Selected adds nothing.
    EXPECT_EQ(printList()->count(), 0);

    clickItem(fileList(), 3);
    // Row 3 (4.drw) is clicked first and row 1 (2.drw) is then Ctrl-clicked. The entries still
    // come out 2 before 4, so they follow list order, not click order.
    clickItem(fileList(), 1, Qt::ControlModifier);
    click("AddFile");
    // A second press adds the same files again, because the print list accepts duplicates.
    click("AddFile");
    EXPECT_EQ(printList()->entries(),
              (QStringList{inDir("2.drw"), inDir("4.drw"), inDir("2.drw"), inDir("4.drw")}));
    // Adding leaves the selection in place, which is what lets the repeated press work.
    EXPECT_EQ(fileList()->selectedItems().size(), 2);
}

TEST_F(MainWindow, DoubleClickAppendsOncePerDoubleClick)
{
    touch(inDir("A.DRW"));
    createWindow();
    browseTo(dir.path());
    const QPoint at = fileList()->visualItemRect(fileList()->item(0)).center();
    // Each call sends one press, release, double-click, release sequence. Two calls giving two
    // entries shows that neither the single clicks nor the releases add a file.
    doubleClick(fileList()->viewport(), at);
    doubleClick(fileList()->viewport(), at);
    EXPECT_EQ(printList()->entries(), (QStringList{inDir("A.DRW"), inDir("A.DRW")}));
}

TEST_F(MainWindow, FolderWithoutDrawingsAddsNothing)
{
    createWindow();
    // The temporary folder is new for each test and holds nothing here.
    browseTo(dir.path());
    click("AddAllFiles");
    click("AddFile");
    EXPECT_EQ(printList()->count(), 0);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(MainWindow, TheRootGivesADoubledSeparator)
{
    createWindow();
    auto* files = control<ui::DrawingFileList>("FileList");
    files->setPath(QDir::rootPath());
    // QDir::rootPath() already ends in a separator, so joining adds a second one; on Unix this
    // gives "//A.DRW".
    EXPECT_EQ(files->joinedPath("A.DRW"), QDir::rootPath() + QDir::separator() + "A.DRW");
}

TEST_F(MainWindow, RemoveTakesTheSelectedEntryAndLeavesNoneSelected)
{
    createWindow();
    printList()->append({"a", "b", "c", "d", "e"});
    click("RemoveFile");
    // Remove with no selection leaves all five entries.
    EXPECT_EQ(printList()->count(), 5);

    clickItem(printList(), 2);
    click("RemoveFile");
    EXPECT_EQ(printList()->entries(), (QStringList{"a", "b", "d", "e"}));
    // After a removal no row stays selected, so the next Remove press removes nothing.
    EXPECT_TRUE(printList()->selectedItems().isEmpty());
    click("RemoveFile");
    EXPECT_EQ(printList()->count(), 4);

    click("ClearList");
    EXPECT_EQ(printList()->count(), 0);
    click("ClearList");
    // Clearing an empty list says nothing.
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(MainWindow, TheLongestEntryScrollsToItsEndWhereverItStandsAndTheRangeShrinksWithIt)
{
    createWindow();
    auto scrollRange = [this] {
        // Posted events are sent and the items laid out again, so the scroll bar's maximum is
        // current. Maximum plus viewport width is then the full width of the content.
        QCoreApplication::sendPostedEvents();
        printList()->doItemsLayout();
        return printList()->horizontalScrollBar()->maximum() + printList()->viewport()->width();
    };
    // 10 + 12 × 16 + 5 = 207 characters, far wider than the list.
    const QString longPath = "/projects/" + QString("harbour-offices-").repeated(12) + "W.drw";
    const int longWidth = printList()->fontMetrics().horizontalAdvance(longPath);
    // The upper bound allows two average characters plus 40 pixels beyond the long entry's own
    // text width.
    const int slack = printList()->fontMetrics().averageCharWidth() * 2;
    // First, in the middle and last: the list never measures only its first or last row.
    for (const int at : {0, 1, 2}) {
        QStringList entries{"/a.drw", "/b.drw"};
        entries.insert(at, longPath);
        printList()->clear();
        printList()->append(entries);
        EXPECT_GE(scrollRange(), longWidth) << at;
        EXPECT_LE(scrollRange(), longWidth + slack + 40) << at;
    }
    // After the last pass the entries are "/a.drw", "/b.drw" and the long path, so row 2 is the
    // long path. Once it is removed, the range must fall well below its width.
    clickItem(printList(), 2);
    click("RemoveFile");
    EXPECT_LT(scrollRange(), longWidth / 2);
}

TEST(ScreenPlacement, AWindowMovesUpAndLeftOnlyAsFarAsTheScreenNeeds)
{
    // Each expected rectangle follows from the 1600 × 1200 screen in the trace below.
    const QRect screen(0, 0, 1600, 1200);
    const struct {
        QRect window;
        QRect kept;
    } cases[] = {
        {{59, 162, 727, 555}, {59, 162, 727, 555}},       // fits where designed
        {{118, 324, 1454, 1110}, {118, 90, 1454, 1110}},  // twice the size: moved up only
        {{1000, 100, 727, 555}, {873, 100, 727, 555}},    // moved left only
        {{10, 10, 2000, 1500}, {0, 0, 2000, 1500}},       // larger than the screen: its corner
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::keptOnScreen(c.window, screen), c.kept);
    }
}

TEST_F(MainWindow, TheClientAreaStandsAtItsDesignedPlaceOrAsNearAsTheScreenAllows)
{
    createWindow();
    const QRect available = window->screen()->availableGeometry();
    const QPoint client = window->centralWidget()->mapToGlobal(QPoint(0, 0));
    const QPoint designed(twips(885), twips(2430));
    EXPECT_TRUE(available.contains(window->geometry())) << available.height();
    EXPECT_EQ(client.x(), designed.x());
    // Below the menu bar, not under it; up only as far as the screen's bottom asks.
    EXPECT_EQ(client.y() - window->geometry().top(), window->menuBar()->height());
    // available.bottom() is the last row inside the screen's area, hence the +1. For example, with
    // a bottom of 599 and a client height of 538, the client top is min(162, 600 − 538) = 62.
    EXPECT_EQ(client.y(),
              std::min(designed.y(), available.bottom() + 1 - window->centralWidget()->height()));
}

TEST_F(MainWindow, ADriveThatCannotBeReadSaysSoAndKeepsTheLists)
{
    QDir(dir.path()).mkpath("first");
    QDir(dir.path()).mkpath("second");
    touch(inDir("second/S.DRW"));
    // Index 1 names a folder that does not exist. Index 2 names a real folder but carries false in
    // its second field. Indexes 2 and 3 share a path, so only that field tells them apart.
    drives.list = {{inDir("first"), true},
                   {inDir("gone"), true},
                   {inDir("second"), false},
                   {inDir("second"), true}};
    createWindow();
    auto* drivesBox = control<QComboBox>("Drives");
    auto* dirList = control<ui::DirectoryList>("DirList");
    // Going through index 3 first makes the move to 0 a real change. The combo box may already
    // stand at 0, and then setting 0 would emit nothing.
    drivesBox->setCurrentIndex(3);
    drivesBox->setCurrentIndex(0);
    ASSERT_EQ(dirList->path(), inDir("first"));

    for (int unreadable : {1, 2}) {
        messages.shown.clear();
        drivesBox->setCurrentIndex(unreadable);
        EXPECT_EQ(messages.shown, QStringList{"Error setting Drive"});
        // The combo box keeps the refused index rather than going back to the previous one, while
        // both lists stay on the last readable folder.
        EXPECT_EQ(drivesBox->currentIndex(), unreadable);
        EXPECT_EQ(dirList->path(), inDir("first"));
        EXPECT_EQ(control<ui::DrawingFileList>("FileList")->path(), inDir("first"));
    }
    // After the failures, a readable drive still switches both lists.
    drivesBox->setCurrentIndex(3);
    EXPECT_EQ(dirList->path(), inDir("second"));
    EXPECT_EQ(fileList()->item(0)->text(), "S.DRW");
}

TEST_F(MainWindow, OpeningADirectoryCarriesTheFileListAlong)
{
    QDir(dir.path()).mkpath("sub");
    touch(inDir("sub/X.drw"));
    createWindow();
    browseTo(dir.path());
    auto* dirList = control<ui::DirectoryList>("DirList");
    const QList<QListWidgetItem*> sub = dirList->findItems("sub", Qt::MatchExactly);
    ASSERT_EQ(sub.size(), 1);
    // The real double-click opens the folder, and the file list follows it.
    doubleClick(dirList->viewport(), dirList->visualItemRect(sub[0]).center());
    EXPECT_EQ(dirList->path(), inDir("sub"));
    EXPECT_EQ(fileList()->item(0)->text(), "X.drw");
    // The first entries are the ancestors, from the root down.
    EXPECT_EQ(dirList->item(0)->text(), QDir::rootPath());
}

TEST_F(MainWindow, AnUnreadableFolderListsNothing)
{
    createWindow();
    auto* files = control<ui::DrawingFileList>("FileList");
    // A missing folder reports Unreadable and leaves the list with nothing in it.
    EXPECT_EQ(files->setPath(inDir("missing")), ui::DrawingFileList::Listing::Unreadable);
    EXPECT_EQ(files->count(), 0);
}

TEST_F(MainWindow, AFullPrintListTakesWhatFitsAndSaysSoOnce)
{
    touch(inDir("A.DRW"));
    touch(inDir("B.DRW"));
    createWindow();
    browseTo(dir.path());
    QStringList many;
    // 32766 entries leave room for exactly one more under the cap of 32767.
    for (int i = 0; i < 32766; ++i) {
        many << QString::number(i);
    }
    printList()->append(many);
    click("AddAllFiles");
    // Only A.DRW, the first in list order, fits; B.DRW is dropped, and just one message is shown
    // for it.
    EXPECT_EQ(printList()->count(), 32767);
    EXPECT_EQ(printList()->entries().last(), inDir("A.DRW"));
    EXPECT_EQ(messages.shown, QStringList{"The print list is full: it holds at most 32767 files."});
}

TEST_F(MainWindow, CancelAndTheCloseBoxEndTheProgram)
{
    createWindow();
    click("Cancel");
    EXPECT_EQ(programEnded, 1);
    // Closing the window through its close box calls the same end-of-program callback, so the
    // count reaches 2.
    window->close();
    EXPECT_EQ(programEnded, 2);
}

}  // namespace
}  // namespace quillset

namespace quillset {
namespace {

// The print list is saved as a file and opened again with the keyboard's shortcuts: a path a
// line; drawings no longer there are said and kept.
TEST_F(MainWindow, APrintListIsSavedAndOpenedAgainWithWhatIsGoneSaid)
{
    const QString kept = inDir("kept.dxf");
    const QString gone = inDir("gone.dxf");
    touch(kept);
    touch(gone);
    createWindow();
    control<ui::PrintListBox>("PrintList")->append({kept, gone});
    const QString list = dir.filePath("office");
    // The save side gets the name without an extension and ".qslist" is added to it. The open side
    // returns the full file name.
    listFileChosen = [&](bool save) { return save ? list : list + ".qslist"; };
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    QFile saved(list + ".qslist");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // A header line comes first, then one path per line, each ending in a newline, the last one
    // included.
    EXPECT_EQ(saved.readAll(), "# Quillset print list: one drawing a line\n" + kept.toUtf8() +
                                   "\n" + gone.toUtf8() + "\n");

    // The gone drawing is deleted before reopening, so the open must notice that it is missing.
    QFile::remove(gone);
    control<ui::PrintListBox>("PrintList")->clear();
    // From the print list's context menu, as from the keyboard.
    const QList<QAction*> menu = control<ui::PrintListBox>("PrintList")->actions();
    const auto open = std::find_if(menu.cbegin(), menu.cend(), [](QAction* action) {
        return action->objectName() == "OpenPrintList";
    });
    ASSERT_NE(open, menu.cend());
    (*open)->trigger();
    // The missing drawing is kept in the list, not dropped.
    EXPECT_EQ(control<ui::PrintListBox>("PrintList")->entries(), (QStringList{kept, gone}));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains(gone)) << messages.shown[0].toStdString();

    // A file that gives no paths is said, and the list stays as it was.
    QFile latin1(dir.filePath("latin1.qslist"));
    // Nine characters plus the newline make 10 bytes. The expected message below shows that this
    // content is not accepted as UTF-8.
    ASSERT_TRUE(latin1.open(QIODevice::WriteOnly) && latin1.write("pl\xe4ne.dxf\n") == 10);
    latin1.close();
    const struct {
        QString list;
        QString said;
    } refused[] = {
        {dir.filePath("missing.qslist"), "The print list " + dir.filePath("missing.qslist") +
                                             " cannot be read: No such file or directory"},
        {latin1.fileName(),
         "The print list " + latin1.fileName() + " is not a print list: it is not UTF-8 text."},
    };
    for (const auto& c : refused) {
        messages.shown.clear();
        // The lambda reads the case by reference, and the trigger runs synchronously within the
        // same pass of the loop.
        listFileChosen = [&](bool) { return c.list; };
        (*open)->trigger();
        EXPECT_EQ(messages.shown, QStringList{c.said});
        // After each refused file, the list keeps the two entries it had.
        EXPECT_EQ(control<ui::PrintListBox>("PrintList")->entries(), (QStringList{kept, gone}));
    }
}

}  // namespace
}  // namespace quillset

namespace quillset {
namespace {

// A folder's drawings and its subfolders' are added at once from the folder lists' context
// menu, in name order, each folder before what lies below it.
TEST_F(MainWindow, AFolderAndItsSubfoldersAreAddedAtOnce)
{
    QDir(dir.path()).mkpath("sub/deeper");
    // sub/notes.txt has no drawing extension, so four of the five files count.
    for (const char* name : {"b.dxf", "a.drw", "sub/c.pdf", "sub/deeper/d.svg", "sub/notes.txt"}) {
        touch(inDir(name));
    }
    createWindow();
    browseTo(dir.path());
    QAction* beneath = window->findChild<QAction*>("AddAllBeneath");
    ASSERT_NE(beneath, nullptr);
    // The action is both found in the window and attached to the folder list's actions.
    EXPECT_TRUE(control<QWidget>("DirList")->actions().contains(beneath));
    // From the context menu, or "Add All" clicked with Shift held (through the window system,
    // which keeps the modifiers as a person's click does); a plain click adds the folder only.
    auto* addAll = control<QPushButton>("AddAllFiles");
    const auto shiftClick = [&] {
        // This click goes through the window handle, at the button's centre mapped into window
        // coordinates, so the Shift modifier reaches the button as it would from the window
        // system.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::ShiftModifier,
                          addAll->mapTo(window.get(), addAll->rect().center()));
    };
    const auto plainClick = [&] {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          addAll->mapTo(window.get(), addAll->rect().center()));
    };
    const struct {
        const char* name;
        std::function<void()> add;
        int count;
    } cases[] = {{"context menu", [&] { beneath->trigger(); }, 4},
                 {"Shift and Add All", shiftClick, 4},
                 {"Add All", plainClick, 2}};
    auto* list = control<ui::PrintListBox>("PrintList");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty list, so the counts and positions belong to that case
        // alone.
        list->clear();
        c.add();
        const QStringList added = list->entries();
        ASSERT_EQ(added.size(), c.count) << added.join(' ').toStdString();
        // a.drw comes before b.dxf even though it was created second, so the order follows names.
        EXPECT_TRUE(added[0].endsWith("/a.drw"));
        EXPECT_TRUE(added[1].endsWith("/b.dxf"));
        if (c.count == 4) {
            // The top folder's drawings come first, then sub, then sub/deeper.
            EXPECT_TRUE(added[2].endsWith("/sub/c.pdf"));
            EXPECT_TRUE(added[3].endsWith("/sub/deeper/d.svg"));
        }
    }
}

}  // namespace
}  // namespace quillset
