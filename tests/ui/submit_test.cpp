// SPDX-License-Identifier: Apache-2.0
// "Submit Batch" end to end: the real main window, panel and progress window driving a real
// orvanta-host on the session bus, printing to PDF.
#include <QtTest/qtestspontaneevent.h>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>

#include "automation/host_launcher.h"
#include "fake_notifications.h"
#include "main_window_fixture.h"
#include "support/host_process.h"
#include "support/pdf_pages.h"
#include "ui/directory_list.h"
#include "ui/print_list_box.h"
#include "ui/progress_bar_form.h"
#include "ui/run_log_window.h"

namespace quillset {
namespace {

// Each test drives a real host process. The fields below are filled from inside the run by the
// obtainHost hook set in SetUp.
class Submit : public fakes::MainWindowTest {
protected:
    fakes::HostProcess host;
    // Holds the bar's value at each time the host is obtained, then every value the bar changes to
    // after the first run connects.
    QList<int> barValues;
    // Stays -1 until a run obtains the host.
    int barMaximum = -1;
    bool waitCursorDuringRun = false;
    bool progressShownDuringRun = false;
    // Counts the runs that got as far as asking for the host.
    int runs = 0;
    // When set, runs inside the run just before the real host is obtained. Tests use it to act at
    // that moment.
    std::function<void()> duringRun;

    void SetUp() override
    {
        // Stops a host left on the bus by an earlier test, so this test's host is the one reached.
        fakes::stopAnyHostOnTheBus();
        QDir(dir.path()).mkdir("drawings");
        for (const char* name : {"harbour-offices.orvdrw", "mounting-bracket.DRW"}) {
            // The runs print copies of the examples in the test's own folder, so the examples are
            // never touched.
            ASSERT_TRUE(QFile::copy(QString(QUILLSET_EXAMPLES_DIR "/") + name, drawing(name)));
        }
        // Looks at the windows from inside the run, when the host is obtained.
        obtainHost = [this]() -> std::shared_ptr<HostApplication> {
            ++runs;
            ui::ProgressBarForm* progress = window->progressWindow();
            barMaximum = progress->bar()->maximum();
            barValues << progress->bar()->value();
            // The progress window is reused across runs, so connecting on every run would record
            // each value once more per run.
            if (runs == 1) {
                QObject::connect(progress->bar(), &QProgressBar::valueChanged, progress,
                                 [this](int value) { barValues << value; });
            }
            waitCursorDuringRun = QGuiApplication::overrideCursor() != nullptr &&
                                  QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            progressShownDuringRun = progress->isVisible();
            if (duringRun) {
                duringRun();
            }
            // The hook ends by obtaining the real host, so the run goes on as it would without the
            // hook.
            return automation::obtainHost();
        };
    }

    void TearDown() override
    {
        // Killing the host before the base teardown leaves no host on the bus for the next test.
        host.kill();
        fakes::stopAnyHostOnTheBus();
        MainWindowTest::TearDown();
    }

    QString drawing(const QString& name) const { return dir.filePath("drawings/" + name); }
    QString pdfDir() const { return dir.filePath("pdf"); }

    void startHost()
    {
        // The host writes its PDF files to pdfDir and its calls, one JSON object per line, to
        // trace.jsonl. Tests read both.
        ASSERT_TRUE(host.start({"--pdf-dir", pdfDir(), "--trace", dir.filePath("trace.jsonl")}));
    }

    // A mouse click goes through the same input path as a user's click.
    void submit() { QTest::mouseClick(control<QPushButton>("SubmitPrintJob"), Qt::LeftButton); }

    // Checks the state after the run, and the flags the hook recorded during it. A test whose host
    // is never obtained must set those flags itself, as the empty-list test does in onShow.
    void expectIdleAfterTheRun()
    {
        ui::ProgressBarForm* progress = window->progressWindow();
        ASSERT_NE(progress, nullptr);
        EXPECT_FALSE(progress->isVisible());
        EXPECT_EQ(progress->bar()->value(), 0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(waitCursorDuringRun);
        EXPECT_TRUE(progressShownDuringRun);
    }
};

TEST_F(Submit, PrintsTheCollectedDrawingsEndToEnd)
{
    startHost();
    createWindow();
    // Add All then puts both copied drawings in the list.
    ASSERT_TRUE(control<ui::DirectoryList>("DirList")->setPath(dir.filePath("drawings")));
    QTest::mouseClick(control<QPushButton>("AddAllFiles"), Qt::LeftButton);
    // A-size sheets at 1.1: off "Scale To Fit" (1.0), then one step up.
    QTest::mouseClick(control<QWidget>("ScaleToFit_0"), Qt::LeftButton);
    QTest::mouseClick(control<QWidget>("UpDownSizeScale_0")->findChild<QToolButton*>("up"),
                      Qt::LeftButton);
    ASSERT_EQ(control<QLineEdit>("NumericScale_0")->text(), "1.1");

    submit();

    // At 1.1 an A-size sheet is larger than its Letter paper, and the run says so; with no
    // notification service to tell, the summary closes with what printed and where.
    const QString cut =
        QStringLiteral("drawn only in part: 17% of the sheet lies outside the paper");
    // Joining with '|' makes any second message show up as an extra part of the string. The %3
    // text appears three times, once per cut sheet.
    EXPECT_EQ(
        messages.shown.join(u'|').trimmed().toStdString(),
        QStringLiteral("These files printed with warnings:\n%1: sheet Cover: %3; "
                       "sheet Notes: %3\n%2: sheet Bracket: %3\n\n"
                       "7 sheets printed. PDF files are in %4.")
            .arg(drawing("harbour-offices.orvdrw"), drawing("mounting-bracket.DRW"), cut, pdfDir())
            .toStdString());
    expectIdleAfterTheRun();
    // The window's status line keeps how the run ended.
    EXPECT_EQ(window->statusBar()->currentMessage(),
              "Last run: 7 sheets printed, 0 files failed. PDF files are in " + pdfDir() + ".");
    EXPECT_EQ(barMaximum, 4);
    // The bar climbs one step at a time to its maximum, then returns to 0 when the run ends.
    EXPECT_EQ(barValues, (QList<int>{0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(window->progressWindow()->statusText(), "");
    EXPECT_EQ(window->progressWindow()->itemText(), "");
    EXPECT_EQ(control<ui::PrintListBox>("PrintList")->entries(),
              (QStringList{drawing("harbour-offices.orvdrw"), drawing("mounting-bracket.DRW")}));

    // Sorted by name, the files follow the running number at the front of each name: number,
    // drawing file name, sheet name.
    const QStringList pages = QDir(pdfDir()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    const QStringList expected{"0001-harbour-offices.orvdrw-Cover.pdf",
                               "0002-harbour-offices.orvdrw-Notes.pdf",
                               "0003-harbour-offices.orvdrw-Floor Plan.pdf",
                               "0004-harbour-offices.orvdrw-Elevations.pdf",
                               "0005-harbour-offices.orvdrw-Site Plan.pdf",
                               "0006-harbour-offices.orvdrw-Door Schedule.pdf",
                               "0007-mounting-bracket.DRW-Bracket.pdf"};
    ASSERT_EQ(pages, expected);
    // Sizes are in points, at 72 to the inch. 612 × 792 is 8.5 × 11 inches, and 1224 × 792 is 17 ×
    // 11.
    const QList<QSize> sizes{{792, 612},  {612, 792},  {1224, 792}, {1224, 792},
                             {1224, 792}, {1224, 792}, {612, 792}};
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].toStdString());
        // Each file holds exactly one page of the listed size.
        EXPECT_EQ(fakes::pdfPageSizes(QDir(pdfDir()).filePath(pages[i])), QList<QSize>{sizes[i]});
    }
    QFile trace(dir.filePath("trace.jsonl"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QByteArray calls = trace.readAll();
    EXPECT_TRUE(calls.contains(R"("args":[1,1,1,false,"",1.1,false,""],"member":"PrintOut2")"));
    // QuitDoc is called once per drawing, so twice for the two.
    EXPECT_EQ(calls.count("\"member\":\"QuitDoc\""), 2);
    // The drawings' folder, told once, so that one renderer reads them both.
    EXPECT_TRUE(calls.contains(QStringLiteral(R"("args":[["%1"]],"member":"SetRunFolders")")
                                   .arg(QFileInfo(drawing("mounting-bracket.DRW")).absolutePath())
                                   .toUtf8()))
        << calls.toStdString();
}

TEST_F(Submit, PrintsEveryLayoutOfADxfDrawing)
{
    QDir(dir.path()).mkdir("dxf");
    // A DXF file with several layouts is copied into its own folder and collected with Add All.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(QUILLSET_EXAMPLES_DIR "/../../tests/host/dxf/layouts.dxf"),
                    dir.filePath("dxf/site.dxf")));
    startHost();
    createWindow();
    ASSERT_TRUE(control<ui::DirectoryList>("DirList")->setPath(dir.filePath("dxf")));
    QTest::mouseClick(control<QPushButton>("AddAllFiles"), Qt::LeftButton);

    submit();

    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("\n").toStdString();
    expectIdleAfterTheRun();
    // Each layout with something on it is a sheet of its own; the empty one prints nothing.
    EXPECT_EQ(QDir(pdfDir()).entryList({"*.pdf"}, QDir::Files, QDir::Name),
              (QStringList{"0001-site.dxf-Sheet A3.pdf", "0002-site.dxf-Sheet A4.pdf"}));
}

TEST_F(Submit, AnEmptyListSaysSoAndTidiesUp)
{
    createWindow();
    bool barStillAndEmpty = false;
    // The hook runs while the message is showing, so it sees the state during the run. No host is
    // obtained to record it.
    messages.onShow = [&](const QString&) {
        progressShownDuringRun = window->progressWindow()->isVisible();
        waitCursorDuringRun = QGuiApplication::overrideCursor() != nullptr;
        // Minimum and maximum both 0 would make the bar a busy animation.
        const QProgressBar* bar = window->progressWindow()->bar();
        barStillAndEmpty = bar->maximum() > bar->minimum() && bar->value() == bar->minimum();
    };
    submit();
    EXPECT_EQ(messages.shown, QStringList{"'Files to be Printed' list is empty"});
    // An empty list stops the run before any host is asked for.
    EXPECT_EQ(runs, 0);
    expectIdleAfterTheRun();
    EXPECT_TRUE(barStillAndEmpty);
}

TEST_F(Submit, AnUnknownPrinterIsToldInOneMessageBeforeTheRunStarts)
{
    printers = {"PDF", "PDF Set", "Plotter"};
    createWindow();
    control<ui::PrintListBox>("PrintList")
        ->append({drawing("mounting-bracket.DRW"), drawing("harbour-offices.orvdrw")});
    // Typed into the B and D rows, which no drawing may even use.
    QTest::keyClicks(control<QComboBox>("PrinterList_1"), "Plotler");
    QTest::keyClicks(control<QComboBox>("PrinterList_3"), "Plotler");
    submit();
    EXPECT_EQ(messages.shown,
              QStringList{"No printer is named \"Plotler\"; did you mean \"Plotter\"?\n"
                          "The printers are: PDF, PDF Set, Plotter."});
    EXPECT_EQ(runs, 0);
    // A run stopped this early may not have created the progress window, so null is checked first.
    EXPECT_FALSE(window->progressWindow() != nullptr && window->progressWindow()->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Submit, AHostThatCannotStartLeavesTheStartingTextForNextTime)
{
    // Pointing ORVANTA_HOST at a file that does not exist makes starting the host fail.
    qputenv("ORVANTA_HOST", dir.filePath("no-such-host").toUtf8());
    createWindow();
    control<ui::PrintListBox>("PrintList")->append({drawing("mounting-bracket.DRW")});
    submit();
    EXPECT_EQ(messages.shown, QStringList{"Error! Orvanta not running!"});
    expectIdleAfterTheRun();
    ui::ProgressBarForm* first = window->progressWindow();
    EXPECT_EQ(first->statusText(), "Starting/Attaching To Orvanta....");

    // A second attempt reuses the same window and asks for the host again, so runs reaches 2.
    submit();
    EXPECT_EQ(window->progressWindow(), first);
    EXPECT_EQ(runs, 2);
    // The variable is removed so that later tests start the default host.
    qunsetenv("ORVANTA_HOST");
}

TEST_F(Submit, TwoSubmissionsShareOneProgressWindowStartingAtZero)
{
    startHost();
    createWindow();
    control<ui::PrintListBox>("PrintList")->append({drawing("mounting-bracket.DRW")});
    submit();
    ui::ProgressBarForm* first = window->progressWindow();
    // Only the second run's values are kept. A first value of 0 shows it started from zero again.
    barValues.clear();
    submit();
    EXPECT_EQ(window->progressWindow(), first);
    EXPECT_EQ(barValues.front(), 0);
    EXPECT_EQ(barValues.back(), 0);
    // Each run prints the one sheet of the drawing, so two PDF files in all.
    EXPECT_EQ(QDir(pdfDir()).entryList({"*.pdf"}).size(), 2);
}

TEST_F(Submit, InputDuringTheRunIsDiscarded)
{
    startHost();
    createWindow();
    control<ui::PrintListBox>("PrintList")->append({drawing("mounting-bracket.DRW")});
    // These are synthetic user input: a second Submit, Clear List and Delete on the list. All of
    // them arrive while the run holds the event loop.
    duringRun = [this] {
        QTest::mouseClick(control<QPushButton>("SubmitPrintJob"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>("ClearList"), Qt::LeftButton);
        QTest::keyClick(control<QWidget>("PrintList"), Qt::Key_Delete);
    };
    submit();
    duringRun = nullptr;
    // Handling what was still queued proves the input was dropped, not postponed until after the
    // run.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(control<ui::PrintListBox>("PrintList")->count(), 1);
    EXPECT_EQ(QDir(pdfDir()).entryList({"*.pdf"}).size(), 1);
}

TEST_F(Submit, CancelOrTheCloseBoxStopsTheRunAfterThePageInProgressAndEndsTheProgram)
{
    // How the user asks to stop: "Cancel" clicked (sent to the button, or handed by the window
    // system to its window as a person's click is), the window's close box, which end the
    // program; Esc and the progress window's close box, which keep it open.
    enum class Ask { CancelButton, CancelInWindow, CloseBox, Escape, ProgressCloseBox };
    const struct {
        const char* name;
        Ask ask;
        bool ends;
    } cases[] = {{"Cancel", Ask::CancelButton, true},
                 {"Cancel through the window system", Ask::CancelInWindow, true},
                 {"close box", Ask::CloseBox, true},
                 {"Esc", Ask::Escape, false},
                 {"progress window's close box", Ask::ProgressCloseBox, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a new host, no PDF files and no trace, so the counts below belong
        // to that case alone.
        host.kill();
        QDir(pdfDir()).removeRecursively();
        QFile::remove(dir.filePath("trace.jsonl"));
        startHost();
        createWindow();
        // Reset so that only this case's ending of the program is counted.
        programEnded = 0;
        control<ui::PrintListBox>("PrintList")
            ->append({drawing("harbour-offices.orvdrw"), drawing("mounting-bracket.DRW")});
        // As the first drawing has loaded, and before its first sheet prints, the user asks to
        // stop, as a person does: with the mouse on "Cancel", or the window's close box.
        duringRun = [this, ask = c.ask] {
            ui::ProgressBarForm* progress = window->progressWindow();
            QObject::connect(progress->bar(), &QProgressBar::valueChanged, progress,
                             [this, ask, progress](int value) {
                                 if (value != 1) {
                                     return;
                                 }
                                 QPushButton* cancel = control<QPushButton>("Cancel");
                                 // A close event marked spontaneous is handled as if the window
                                 // system sent it, as a click on a close box would be.
                                 const auto closeSpontaneously = [](QWidget* target) {
                                     QCloseEvent close;
                                     QSpontaneKeyEvent::setSpontaneous(&close);
                                     qApp->notify(target, &close);
                                 };
                                 switch (ask) {
                                     case Ask::CancelButton:
                                         QTest::mouseClick(cancel, Qt::LeftButton);
                                         break;
                                     case Ask::CancelInWindow:
                                         // The click goes to the window's handle at the button's
                                         // position in window coordinates, so it passes through
                                         // the window system's delivery path.
                                         QTest::mouseClick(
                                             window->windowHandle(), Qt::LeftButton, {},
                                             cancel->mapTo(window.get(), cancel->rect().center()));
                                         break;
                                     case Ask::CloseBox:
                                         closeSpontaneously(window.get());
                                         break;
                                     case Ask::Escape:
                                         QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
                                         break;
                                     case Ask::ProgressCloseBox:
                                         closeSpontaneously(progress);
                                         break;
                                 }
                             });
        };
        submit();
        duringRun = nullptr;
        QCoreApplication::processEvents();

        // The page in progress was printed, and no other; what the run opened was closed; the
        // program ended, saying nothing more.
        EXPECT_EQ(QDir(pdfDir()).entryList({"*.pdf"}, QDir::Files).size(), 1);
        QFile trace(dir.filePath("trace.jsonl"));
        ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
        const QByteArray calls = trace.readAll();
        EXPECT_TRUE(calls.contains("\"member\":\"QuitDoc\"")) << calls.toStdString();
        // The second drawing was never loaded.
        EXPECT_FALSE(calls.contains("mounting-bracket")) << calls.toStdString();
        EXPECT_EQ(programEnded, c.ends ? 1 : 0);
        EXPECT_EQ(window->statusBar()->currentMessage(),
                  "Last run: Stopped after 1 sheet; PDF files are in " + pdfDir() + ".");
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("\n").toStdString();
    }
}

// Records the folders the program asks the desktop to open.
class FolderOpener : public QObject {
    Q_OBJECT

public slots:
    // This slot is the target that QDesktopServices calls with the URL, and it keeps the URL's
    // local path.
    void open(const QUrl& url) { opened << url.toLocalFile(); }

public:
    QStringList opened;
};

TEST_F(Submit, TheDesktopIsToldWhenARunIsOverAndWhereItsPdfFilesAre)
{
    FakeNotifications desktop;
    ASSERT_TRUE(desktop.isRegistered());
    FolderOpener opener;
    // File URLs the program opens come to the opener instead of the desktop.
    QDesktopServices::setUrlHandler("file", &opener, "open");
    startHost();
    createWindow();
    control<ui::PrintListBox>("PrintList")
        ->append({drawing("harbour-offices.orvdrw"), drawing("mounting-bracket.DRW"),
                  dir.filePath("drawings/missing.drw")});
    // The summary of the failed file waits for the user: the desktop is told before it shows.
    bool toldBeforeTheSummary = false;
    messages.onShow = [&](const QString&) {
        // Waits up to five seconds, from inside the shown message, for the notification to arrive.
        toldBeforeTheSummary = QTest::qWaitFor([&] { return !desktop.bodies.isEmpty(); }, 5000);
    };
    submit();
    EXPECT_TRUE(toldBeforeTheSummary);
    // Told by the desktop, the summary says only what failed.
    ASSERT_EQ(messages.shown.size(), 1);
    // With the desktop told, the summary leaves out where the PDF files are.
    EXPECT_FALSE(messages.shown[0].contains("PDF files are in")) << messages.shown[0].toStdString();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.bodies.isEmpty(); }));
    EXPECT_EQ(desktop.summaries, QStringList{"The print run is over"});
    EXPECT_EQ(desktop.bodies,
              QStringList{"7 sheets printed, 1 file failed. PDF files are in " + pdfDir() + "."});
    EXPECT_EQ(desktop.actions, (QStringList{"default", "Open folder"}));

    // Its action opens the folder.
    desktop.invoke(41, "default");
    // The action reaches the program asynchronously, so the test waits for the folder to be
    // opened.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opener.opened.isEmpty(); }));
    EXPECT_EQ(opener.opened, QStringList{pdfDir()});
    // Removed so that later tests' file URLs are not captured.
    QDesktopServices::unsetUrlHandler("file");
}

TEST_F(Submit, ASubmissionNeverStartsInsideAnother)
{
    startHost();
    createWindow();
    control<ui::PrintListBox>("PrintList")->append({drawing("mounting-bracket.DRW")});
    // A click made by the program is no user input, so the run's input filter lets it through:
    // the handler itself must refuse to start a second run inside the first.
    duringRun = [this] { control<QPushButton>("SubmitPrintJob")->click(); };
    submit();
    // A single count shows the nested click never reached the host.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("\n").toStdString();
    expectIdleAfterTheRun();
    EXPECT_EQ(QDir(pdfDir()).entryList({"*.pdf"}, QDir::Files).size(), 1);
}

TEST_F(Submit, AFileThatFailsIsNamedBeforeTheWindowHides)
{
    startHost();
    createWindow();
    const QString missing = dir.filePath("drawings/missing.drw");
    control<ui::PrintListBox>("PrintList")
        ->append({drawing("mounting-bracket.DRW"), missing, drawing("mounting-bracket.DRW")});
    bool visibleAtSummary = false;
    messages.onShow = [&](const QString&) {
        visibleAtSummary = window->progressWindow()->isVisible();
    };
    submit();
    EXPECT_EQ(messages.shown.join('|').toStdString(),
              ("These files were not printed:\n" + missing +
               ": could not be loaded: no such file\n\n2 sheets printed. PDF files are in " +
               pdfDir() + ".")
                  .toStdString());
    // The summary was shown while the progress window was still visible.
    EXPECT_TRUE(visibleAtSummary);
    EXPECT_EQ(barValues, (QList<int>{0, 1, 2, 3, 4, 5, 0}));
    expectIdleAfterTheRun();

    // The run's log, a line a file, stays to be read with Ctrl+L.
    window->activateWindow();
    // The window must be active for the Ctrl+L key press to reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
    auto* log = window->findChild<ui::RunLogWindow*>("RunLog");
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->isVisible());
    const QStringList lines = log->text().split(u'\n');
    // The log holds one line per file.
    ASSERT_EQ(lines.size(), 3) << log->text().toStdString();
    EXPECT_TRUE(lines[0].endsWith(drawing("mounting-bracket.DRW") + ": printed (1 sheet)"));
    EXPECT_TRUE(lines[1].endsWith(missing + ": could not be loaded: no such file"));
    log->close();
}

TEST_F(Submit, OnlyTheSheetsChosenFromTheHostsListPrintAndTheLogNamesTheRest)
{
    startHost();
    // The sheets are listed before any run has shown the progress window.
    obtainHost = [] { return automation::obtainHost(); };
    QStringList offered;
    chooseSheets = [&](const QStringList& sheets, const QStringList&) {
        offered = sheets;
        return std::optional<QStringList>(QStringList{"Floor Plan", "Site Plan"});
    };
    createWindow();
    auto* list = control<ui::PrintListBox>("PrintList");
    list->append({drawing("harbour-offices.orvdrw")});
    list->setCurrentRow(0);
    window->findChild<QAction*>("ChooseSheets")->trigger();
    // The host offers every sheet in its own order.
    EXPECT_EQ(offered, (QStringList{"Cover", "Notes", "Floor Plan", "Elevations", "Site Plan",
                                    "Door Schedule"}));
    submit();
    EXPECT_EQ(QDir(pdfDir()).entryList({"*.pdf"}, QDir::Files, QDir::Name),
              (QStringList{"0001-harbour-offices.orvdrw-Floor Plan.pdf",
                           "0002-harbour-offices.orvdrw-Site Plan.pdf"}));
    window->findChild<QAction*>("ShowRunLog")->trigger();
    auto* log = window->findChild<ui::RunLogWindow*>("RunLog");
    ASSERT_NE(log, nullptr);
    // The log's line for the drawing counts the printed sheets and names those left out, in the
    // host's order.
    EXPECT_TRUE(log->text().endsWith(
        "printed (2 sheets); left out: Cover, Notes, Elevations, Door Schedule"))
        << log->text().toStdString();
    log->close();
}

TEST(ProgressWindow, ALongPathShowsInItsTwoLinesWholeInItsTooltipAndWithNothingInvisible)
{
    ui::ProgressBarForm progress;
    progress.show();
    const auto* label = progress.findChild<QLabel*>("CurrentItemLabel");
    ASSERT_NE(label, nullptr);
    const QString shortPath = "/drawings/bracket.drw";
    QString longPath = "/srv/projects/harbour-street-offices/issue-b/architectural/ground-floor/";
    longPath += "plans-and-sections/A-101-ground-floor-plan-revision.orvdrw";
    // A 130-character path is long enough that it cannot be shown whole in two lines.
    ASSERT_EQ(longPath.size(), 130);
    for (const QString& path : {shortPath, longPath}) {
        SCOPED_TRACE(path.toStdString());
        progress.setItemText(path.toStdString());
        const QStringList lines = label->text().split('\n');
        EXPECT_LE(lines.size(), 2);
        for (const QString& line : lines) {
            // Every shown line fits inside the label's content width.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width());
        }
        // Two lines fit the label's height.
        EXPECT_LE(label->fontMetrics().lineSpacing() * lines.size(), label->height());
        // No zero-width space (U+200B) is left in the shown text.
        EXPECT_FALSE(label->text().contains(QChar(0x200b)));
        // The tooltip, the accessible description and itemText all keep the full path, even when
        // the label shortens it.
        EXPECT_EQ(label->toolTip(), path);
        EXPECT_EQ(label->accessibleDescription(), path);
        EXPECT_EQ(progress.itemText(), path);
        if (path == shortPath) {
            EXPECT_EQ(label->text(), shortPath);
        } else {
            // The long path keeps its start and its end.
            EXPECT_TRUE(label->text().startsWith("/srv/projects/"));
            EXPECT_TRUE(label->text().endsWith("revision.orvdrw"));
        }
    }
}

}  // namespace
}  // namespace quillset

#include "submit_test.moc"
