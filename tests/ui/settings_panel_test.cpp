// SPDX-License-Identifier: Apache-2.0
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "engine/print_run.h"
#include "main_window_fixture.h"
#include "platform/printers.h"
#include "support/fake_host.h"
#include "support/recording_run_services.h"
#include "ui/print_list_box.h"
#include "ui/size_settings_panel.h"
#include "ui/twips.h"
#include "ui/up_down_control.h"

namespace quillset {
namespace {

using ui::twips;
using ui::twipsRect;

// Row i of the panel reads and writes the store section at index i, so row 3 is "DSizeSheets" and
// row 5, the last, holds every size not named before it.
const char* const kSections[] = {"ASizeSheets", "BSizeSheets", "CSizeSheets",
                                 "DSizeSheets", "ESizeSheets", "AllOtherSheets"};

// Each row's controls are found by object name with the row number after an underscore, and the
// fake store is read back through the same row index.
class SettingsPanel : public fakes::MainWindowTest {
protected:
    // Tests call this before createWindow, so the new window finds these values already stored.
    void storeRow(int row, const QString& printer, const QString& scale)
    {
        store.values[{kSections[row], "Printer"}] = printer;
        store.values[{kSections[row], "Scale"}] = scale;
    }

    // Row 3's box is the widget named "ScaleToFit_3"; the other getters follow the same pattern.
    QCheckBox* fit(int row) const { return control<QCheckBox>(QString("ScaleToFit_%1").arg(row)); }
    QLineEdit* scale(int row) const
    {
        return control<QLineEdit>(QString("NumericScale_%1").arg(row));
    }
    QComboBox* printer(int row) const
    {
        return control<QComboBox>(QString("PrinterList_%1").arg(row));
    }
    QWidget* upDown(int row) const
    {
        return control<QWidget>(QString("UpDownSizeScale_%1").arg(row));
    }
    // Reads back the value the panel last wrote for this row and key.
    QString stored(int row, const char* key) const
    {
        return store.values.value({kSections[row], key});
    }

    // A fitting row needs all four conditions at once: the box checked, "0.0" shown, and both the
    // scale box and its arrows disabled.
    bool isFit(int row) const
    {
        return fit(row)->isChecked() && scale(row)->text() == "0.0" && !scale(row)->isEnabled() &&
               !upDown(row)->isEnabled();
    }
    // The text is not checked, because a manual row may hold any text the user typed.
    bool isManual(int row) const
    {
        return !fit(row)->isChecked() && scale(row)->isEnabled() && upDown(row)->isEnabled();
    }

    // The arrow is picked by the object name of a tool button inside the up-down control: "up" or
    // "down".
    void clickArrow(int row, const char* arrow)
    {
        QTest::mouseClick(upDown(row)->findChild<QToolButton*>(arrow), Qt::LeftButton);
    }
};

// Positions are given in twips and converted by twipsRect, and each row sits 1200 twips below the
// one before it.
TEST_F(SettingsPanel, RowsStandWhereDesigned)
{
    createWindow();
    EXPECT_EQ(control<QLabel>("Label1")->geometry(), twipsRect(7200, 360, 2265, 345));
    EXPECT_EQ(control<QLabel>("Label1")->text(), "Size-Specific Print Settings");
    const char* captions[] = {"A-Size Sheets", "B-Size Sheets", "C-Size Sheets",
                              "D-Size Sheets", "E-Size Sheets", "All Other Sheet Sizes"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Row 2 gives dy = 2400, which puts its printer list at y = 1200 + 2400 = 3600 twips.
        const int dy = 1200 * i;
        auto* caption = control<QLabel>(QString("Label3_%1").arg(i));
        EXPECT_EQ(caption->geometry(), twipsRect(7320, 720 + dy, 2265, 225));
        EXPECT_EQ(caption->text(), captions[i]);
        EXPECT_TRUE(caption->font().bold());
        auto* printerLabel = control<QLabel>(QString("Label4_%1").arg(i));
        EXPECT_EQ(printerLabel->geometry(), twipsRect(7440, 960 + dy, 2265, 225));
        EXPECT_EQ(printerLabel->text(), "Printer:");
        EXPECT_EQ(printer(i)->geometry(), twipsRect(7440, 1200 + dy, 3375, 315));
        EXPECT_TRUE(printer(i)->isEditable());
        EXPECT_EQ(fit(i)->geometry(), twipsRect(7440, 1560 + dy, 1215, 255));
        EXPECT_EQ(fit(i)->text(), "Scale To Fit");
        EXPECT_EQ(scale(i)->geometry(), twipsRect(8760, 1560 + dy, 495, 285));
        // The arrows start at 9255 = 8760 + 495. Because QRect::right() is left + width - 1, flush
        // means right() + 1.
        EXPECT_EQ(upDown(i)->geometry(), twipsRect(9255, 1560 + dy, 240, 285));
        // The arrows sit flush against the scale box.
        EXPECT_EQ(upDown(i)->geometry().left(), scale(i)->geometry().right() + 1);
    }
}

TEST_F(SettingsPanel, NothingStoredStartsEveryRowFitting)
{
    createWindow();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(isFit(i));
        EXPECT_EQ(printer(i)->currentText(), "");
    }
}

// Row 0 is left unstored. The other rows hold an empty printer name, a valid scale, a printer that
// is not installed, a non-number, an empty scale and a negative zero.
TEST_F(SettingsPanel, StoredValuesComeUpInTheirRows)
{
    storeRow(1, "", "0");
    storeRow(2, "P", "1.5");
    storeRow(3, "Gone Printer", "abc");
    storeRow(4, "", "");
    storeRow(5, "", "-0.00");
    createWindow();

    EXPECT_TRUE(isManual(2));
    EXPECT_EQ(printer(2)->currentText(), "P");
    EXPECT_EQ(scale(2)->text(), "1.5");
    // A valid stored scale is left as it was, while the invalid ones below are written back as
    // "0.0".
    EXPECT_EQ(stored(2, "Scale"), "1.5");
    // A printer name that is not in the list still comes up as the row's text.
    EXPECT_EQ(printer(3)->currentText(), "Gone Printer");
    // Zero in any form, and a scale that is not a number, come up fitting, stored as "0.0".
    for (int row : {1, 3, 4, 5}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(isFit(row));
        EXPECT_EQ(stored(row, "Scale"), "0.0");
    }
}

TEST_F(SettingsPanel, AdvancedTogglesTheWidthAndWritesNothing)
{
    createWindow();
    // Clearing here leaves out any writes made while the window was being built, so only the
    // toggling is measured.
    store.writes.clear();
    auto* advanced = control<QPushButton>("AdvancedOptions");
    auto* line = control<QFrame>("Line1");

    // The first click widens the window to 11000 twips and shows the dividing line. The second
    // click returns it to 7200.
    QTest::mouseClick(advanced, Qt::LeftButton);
    EXPECT_EQ(window->outerWidth(), twips(11000));
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(advanced->text(), "Advanced -->");
    QTest::mouseClick(advanced, Qt::LeftButton);
    EXPECT_EQ(window->outerWidth(), twips(7200));
    EXPECT_FALSE(line->isVisible());

    // A width the user dragged to counts as wide.
    window->resize(twips(9000), window->height());
    // The width of 9000 lies between the narrow 7200 and the wide 11000, and the click treats it
    // as wide, so the window narrows.
    QTest::mouseClick(advanced, Qt::LeftButton);
    EXPECT_EQ(window->outerWidth(), twips(7200));
    EXPECT_FALSE(line->isVisible());
    EXPECT_TRUE(store.writes.isEmpty());
}

TEST_F(SettingsPanel, ScaleToFitSwitchesTheRowAndSavesTheText)
{
    createWindow();
    store.writes.clear();
    // Unchecking puts "1.0" in the scale box. Checking again puts back "0.0", and each switch
    // writes the shown text once, in order.
    QTest::mouseClick(fit(4), Qt::LeftButton);
    EXPECT_TRUE(isManual(4));
    EXPECT_EQ(scale(4)->text(), "1.0");
    QTest::mouseClick(fit(4), Qt::LeftButton);
    EXPECT_TRUE(isFit(4));
    EXPECT_EQ(store.writes, (QStringList{"ESizeSheets/Scale=1.0", "ESizeSheets/Scale=0.0"}));
}

TEST_F(SettingsPanel, ArrowsStepTheScaleByATenth)
{
    createWindow();
    // Leaving Scale To Fit makes row 0 manual, so the arrows are enabled for every case below.
    QTest::mouseClick(fit(0), Qt::LeftButton);
    const struct {
        const char* text;
        const char* arrow;
        const char* expected;
    } cases[] = {
        {"1.0", "up", "1.1"}, {"1.1", "up", "1.2"},    {"0.9", "up", "1"},  {"0.3", "down", "0.2"},
        {"0.1", "down", "0"}, {"0.0", "down", "-0.1"}, {"2x", "up", "2.1"}, {"", "up", "0.1"},
    };
    // The cases show that a whole result drops its decimal (0.9 up gives "1"), that 0.0 down goes
    // below zero to "-0.1", that "2x" steps from its leading 2, and that an empty box steps from
    // zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.arrow);
        scale(0)->setText(c.text);
        clickArrow(0, c.arrow);
        EXPECT_EQ(scale(0)->text(), c.expected);
        // Each arrow step also writes the new text to the store.
        EXPECT_EQ(stored(0, "Scale"), c.expected);
        EXPECT_TRUE(isManual(0));
    }
}

TEST_F(SettingsPanel, TypingWritesAfterEveryKeystroke)
{
    createWindow();
    QTest::mouseClick(fit(1), Qt::LeftButton);
    // The box is cleared before writes are cleared, so the write the clearing makes is not counted
    // below.
    scale(1)->clear();
    store.writes.clear();
    QTest::keyClicks(scale(1), "1.25");
    // Each keystroke writes the text so far, including the unfinished "1.".
    EXPECT_EQ(store.writes, (QStringList{"BSizeSheets/Scale=1", "BSizeSheets/Scale=1.",
                                         "BSizeSheets/Scale=1.2", "BSizeSheets/Scale=1.25"}));
    store.writes.clear();
    // The editable printer list writes its text after each keystroke in the same way.
    QTest::keyClicks(printer(1), "Hq");
    EXPECT_EQ(store.writes, (QStringList{"BSizeSheets/Printer=H", "BSizeSheets/Printer=Hq"}));
}

TEST_F(SettingsPanel, ClearingAScaleBoxSavesTheEmptyText)
{
    createWindow();
    QTest::mouseClick(fit(3), Qt::LeftButton);
    scale(3)->clear();
    // An empty scale is stored as it stands. Only a value read at startup is turned into "0.0".
    EXPECT_EQ(stored(3, "Scale"), "");
}

TEST_F(SettingsPanel, ThePrinterListIsRebuiltAtEachOpening)
{
    // The duplicate "Plotter" is kept: the list shown equals this list, in its order and with the
    // repeat.
    printers = {"Plotter", "Office", "Plotter"};
    createWindow();
    printer(0)->setEditText("typed");
    store.writes.clear();
    // Opening twice checks that each opening rebuilds the list rather than adding to it.
    for (int opening = 0; opening < 2; ++opening) {
        printer(0)->showPopup();
        printer(0)->hidePopup();
        QStringList listed;
        for (int i = 0; i < printer(0)->count(); ++i) {
            listed << printer(0)->itemText(i);
        }
        EXPECT_EQ(listed, printers);
    }
    // The rebuild keeps the typed text and writes nothing, and row 1, never opened, is still
    // empty.
    EXPECT_EQ(printer(0)->currentText(), "typed");
    EXPECT_EQ(printer(1)->count(), 0);
    EXPECT_TRUE(store.writes.isEmpty());

    printer(0)->showPopup();
    // Setting the index and emitting activated stands in for a user's pick from the list; only
    // then is the name stored.
    printer(0)->setCurrentIndex(1);
    emit printer(0)->activated(1);
    printer(0)->hidePopup();
    EXPECT_EQ(stored(0, "Printer"), "Office");
}

TEST_F(SettingsPanel, ListsTheHostsOwnPrintersFirstThenTheInstalledCupsPrintersAndInstances)
{
    // The test runs only when CUPS_SERVER names a scheduler to query.
    if (qEnvironmentVariable("CUPS_SERVER").isEmpty()) {
        GTEST_SKIP() << "needs the private CUPS scheduler that ./test.sh starts";
    }
    const QStringList installed = platform::installedPrinters();
    // The host's own printers come first and in their own order, with "PDF" at the front.
    EXPECT_EQ(installed.first(platform::hostBuiltInPrinters().size()),
              platform::hostBuiltInPrinters());
    EXPECT_EQ(installed.front(), "PDF");
    EXPECT_TRUE(installed.contains("quillset-office"));
    // An instance follows its queue.
    ASSERT_TRUE(installed.contains("quillset-plotter"));
    EXPECT_EQ(installed.value(installed.indexOf("quillset-plotter") + 1), "quillset-plotter/mono");
    printers = installed;
    createWindow();
    // After two openings the count still equals the installed list, so nothing is added twice.
    printer(2)->showPopup();
    printer(2)->hidePopup();
    printer(2)->showPopup();
    printer(2)->hidePopup();
    EXPECT_EQ(printer(2)->count(), installed.size());
}

TEST_F(SettingsPanel, ThePrintRunReadsThePanelAsItStands)
{
    createWindow();
    // Row 3 is made manual and given 2.5 and "Plotter"; the expected host calls show the run using
    // that printer and scale.
    QTest::mouseClick(fit(3), Qt::LeftButton);
    scale(3)->clear();
    QTest::keyClicks(scale(3), "2.5");
    QTest::keyClicks(printer(3), "Plotter");

    auto host = std::make_shared<fakes::FakeHost>();
    host->files["/d/a.drw"] = {{{"Plan", 4}}};
    fakes::VectorPrintList list;
    list.entries = {"/d/a.drw"};
    fakes::RecordingProgress progress;
    fakes::RecordingMessages runMessages;
    // The run is handed the panel itself as its settings, along with a factory that returns the
    // fake host, which records its calls as strings.
    RunPrintJob({list, progress, *window->settingsPanel(), runMessages, [&] { return host; }});
    EXPECT_NE(std::find(host->calls.begin(), host->calls.end(), "ActivePrinter(Plotter)"),
              host->calls.end());
    EXPECT_NE(std::find(host->calls.begin(), host->calls.end(), "PrintOut2(1,1,1,0,,2.5,0,,Plan)"),
              host->calls.end());
}

// The paper of each size and the unit of drawings that name none come up as stored, are stored
// as chosen, and are what the run reads.
TEST_F(SettingsPanel, PaperAndUnitsComeUpAsStoredAndAreStoredAsChosen)
{
    // These are stored before the window exists: the D paper, the unit of drawings and the number
    // of copies.
    store.values[{kSections[3], "Paper"}] = "own";
    store.values[{"Drawings", "Units"}] = "inch";
    store.values[{"Printing", "Copies"}] = "3";
    createWindow();
    ui::SizeSettingsPanel* panel = window->settingsPanel();
    auto* dPaper = control<QComboBox>("PaperList_3");
    EXPECT_EQ(dPaper->currentText(), "Sheet's own size");
    // paperText gives the stored key "own" while the list shows its caption. A size with nothing
    // stored gives "".
    EXPECT_EQ(panel->paperText(SizeCategory::D), "own");
    EXPECT_EQ(panel->paperText(SizeCategory::A), "");
    // The options for every size, in the menu of their button.
    const auto choice = [this](const QString& caption) {
        const QList<QAction*> entries = control<QToolButton>("Options")->menu()->actions();
        const auto found = std::find_if(entries.cbegin(), entries.cend(),
                                        [&](QAction* entry) { return entry->text() == caption; });
        return found == entries.cend() ? nullptr : *found;
    };
    ASSERT_NE(choice("Inches"), nullptr);
    EXPECT_TRUE(choice("Inches")->isChecked());
    EXPECT_EQ(panel->unitsText(), "inch");
    // Nothing is stored for existing PDF files, so "Keep both" comes up checked and replaceFiles
    // reports false.
    EXPECT_TRUE(choice("Keep both: name (2).pdf")->isChecked());
    EXPECT_FALSE(panel->replacesPdfFiles());

    // The host's own printer lists the papers drawings are commonly printed on; one is chosen
    // with the keyboard after the list drops down.
    QTest::keyClicks(printer(0), "PDF");
    auto* aPaper = control<QComboBox>("PaperList_0");
    // Dropping the list down fills it with the papers of the printer just typed.
    aPaper->showPopup();
    aPaper->hidePopup();
    const int a3 = aPaper->findText("ISO A3");
    // The choice starts one entry above A3 and moves down with the keyboard. The store then holds
    // the paper's key, not its caption.
    ASSERT_GT(a3, 1);
    aPaper->setFocus();
    aPaper->setCurrentIndex(a3 - 1);
    QTest::keyClick(aPaper, Qt::Key_Down);
    EXPECT_EQ(stored(0, "Paper"), "iso_a3_297x420mm");
    EXPECT_EQ(panel->paperText(SizeCategory::A), "iso_a3_297x420mm");

    // Choosing Millimetres unchecks Inches and writes "mm".
    choice("Millimetres")->trigger();
    EXPECT_FALSE(choice("Inches")->isChecked());
    EXPECT_EQ(store.values.value({"Drawings", "Units"}), "mm");
    EXPECT_EQ(panel->unitsText(), "mm");
    choice("Replace the file")->trigger();
    EXPECT_EQ(store.values.value({"PdfPrinters", "Existing"}), "replace");
    EXPECT_TRUE(panel->replacesPdfFiles());

    // Copies of every page, in the same menu.
    EXPECT_EQ(panel->copies(), 3);
    auto* copies = window->findChild<QSpinBox*>("Copies");
    ASSERT_NE(copies, nullptr);
    copies->setValue(5);
    EXPECT_EQ(store.values.value({"Printing", "Copies"}), "5");
    EXPECT_EQ(panel->copies(), 5);
    auto* stamp = window->findChild<QLineEdit*>("Stamp");
    ASSERT_NE(stamp, nullptr);
    QTest::keyClicks(stamp, "{file}");
    EXPECT_EQ(store.values.value({"Printing", "Stamp"}), "{file}");
    EXPECT_EQ(panel->stampText(), "{file}");
}

TEST_F(SettingsPanel, AFailingStoreIsReportedOnceAndTheControlsKeepTheirValues)
{
    // With every write failing, the click writes "1.0" and the keystroke writes "1.05". That is
    // two failures, and only one is reported.
    store.failWrites = true;
    createWindow();
    QTest::mouseClick(fit(0), Qt::LeftButton);
    QTest::keyClicks(scale(0), "5");
    EXPECT_EQ(storeFailures.size(), 1);
    // The "5" was appended after "1.0" at the cursor, and the box keeps it even though the store
    // refused.
    EXPECT_EQ(scale(0)->text(), "1.05");
}

TEST_F(SettingsPanel, TabReachesThePanelWhileNarrow)
{
    createWindow();
    QTest::mouseClick(fit(2), Qt::LeftButton);
    scale(2)->setFocus();
    // Selecting all first makes the typed "3" replace the "1.0", while the window stays at its
    // narrow 7200 twips.
    scale(2)->selectAll();
    QTest::keyClicks(scale(2), "3");
    EXPECT_EQ(window->outerWidth(), twips(7200));
    EXPECT_EQ(stored(2, "Scale"), "3");
}

}  // namespace
}  // namespace quillset

namespace quillset {
namespace {

// The sheets of a drawing in the print list are listed by the host and chosen; the run prints
// only those.
TEST_F(SettingsPanel, TheSheetsChosenForADrawingAreTheOnlyOnesPrinted)
{
    auto host = std::make_shared<fakes::FakeHost>();
    host->files["/d/a.drw"] = {{{"Plan", 4}, {"Notes", 0}, {"Site", 5}}};
    // Sheet choosing asks the window's host hook, so it reaches this fake host.
    obtainHost = [host] { return host; };
    QStringList offered;
    chooseSheets = [&](const QStringList& sheets, const QStringList&) {
        offered = sheets;
        return std::optional<QStringList>(QStringList{"Plan", "Site"});
    };
    createWindow();
    auto* list = control<ui::PrintListBox>("PrintList");
    list->append({"/d/a.drw"});
    // ChooseSheets acts on the current row of the list.
    list->setCurrentRow(0);
    window->findChild<QAction*>("ChooseSheets")->trigger();
    EXPECT_EQ(offered, (QStringList{"Plan", "Notes", "Site"}));
    EXPECT_EQ(list->chosenSheets(0), (QStringList{"Plan", "Site"}));
    EXPECT_EQ(list->item(0)->toolTip(), "Sheets: Plan, Site");

    // Only the calls the run makes are checked from here on.
    host->calls.clear();
    // The run reads the list box through this wrapper, chosen sheets included.
    ui::PrintListEntries entries(*list);
    fakes::RecordingProgress progress;
    fakes::RecordingMessages runMessages;
    RunPrintJob({entries, progress, *window->settingsPanel(), runMessages, [&] { return host; }});
    const auto printed = [&](const char* sheet) {
        return std::any_of(host->calls.begin(), host->calls.end(), [&](const std::string& call) {
            // rfind with position 0 is a prefix test, so only PrintOut2 calls count.
            return call.rfind("PrintOut2(", 0) == 0 && call.find(sheet) != std::string::npos;
        });
    };
    EXPECT_TRUE(printed("Plan"));
    EXPECT_TRUE(printed("Site"));
    EXPECT_FALSE(printed("Notes"));
}

}  // namespace
}  // namespace quillset
