// SPDX-License-Identifier: Apache-2.0
#include "directory_search_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <variant>

#include "automation/dbus_host.h"
#include "engine/print_list_file.h"
#include "engine/print_run.h"
#include "engine/print_run_texts.h"
#include "engine/printer_names.h"
#include "engine/sheet_walk.h"
#include "platform/folder_listing.h"
#include "platform/print_list_reading.h"
#include "platform/print_paths.h"
#include "platform/printers.h"
#include "ui/directory_list.h"
#include "ui/drawing_file_list.h"
#include "ui/info_windows.h"
#include "ui/input_blocker.h"
#include "ui/list_limits.h"
#include "ui/message_box.h"
#include "ui/print_list_box.h"
#include "ui/printer_combo_box.h"
#include "ui/progress_bar_form.h"
#include "ui/run_log_window.h"
#include "ui/run_notification.h"
#include "ui/screen_placement.h"
#include "ui/size_settings_panel.h"
#include "ui/twips.h"
#include "ui/up_down_control.h"

namespace quillset::ui {
namespace {

// Counts what a run did, for the word the desktop gets when it is over.
class RunTally : public RunObserver {
public:
    void fileFinished(const FileResult& result) override
    {
        sheetsPrinted += result.revised ? 0 : result.sheetsPrinted;
        filesFailed += isFailure(result.outcome) ? 1 : 0;
        if (logged) {
            logged(logLine(result));
        }
    }

    // A file's line in the run's log: when, which, and what became of it.
    static QString logLine(const FileResult& result)
    {
        QString what;
        if (isFailure(result.outcome)) {
            what = QString::fromStdString(failureText(result));
        } else if (result.outcome == FileOutcome::NotADrawing) {
            what = QStringLiteral("not a drawing, skipped");
        } else if (result.outcome == FileOutcome::Interrupted) {
            what = QStringLiteral("not printed: the run ended first");
        } else {
            what = result.sheetsPrinted == 1
                       ? QStringLiteral("printed (1 sheet)")
                       : QStringLiteral("printed (%1 sheets)").arg(result.sheetsPrinted);
            if (!result.warnings.empty()) {
                what += QStringLiteral(" with warnings: %1")
                            .arg(QString::fromStdString(warningsText(result)));
            }
            if (!result.sheetsLeftOut.empty()) {
                QStringList names;
                for (const std::string& name : result.sheetsLeftOut) {
                    names << QString::fromStdString(name);
                }
                what += QStringLiteral("; left out: %1").arg(names.join(QStringLiteral(", ")));
            }
        }
        return QStringLiteral("%1  %2: %3")
            .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                 QString::fromStdString(result.path), what);
    }
    void runEnded() override
    {
        if (ended) {
            ended();
        }
    }

    int sheetsPrinted = 0;
    int filesFailed = 0;
    std::function<void()> ended;                 // before any summary
    std::function<void(const QString&)> logged;  // each file's line as it is finished
};

const QString kListFull =
    QStringLiteral("The print list is full: it holds at most %1 files.").arg(kMaxListEntries);

}  // namespace

DirectorySearchForm::DirectorySearchForm(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("DirectorySearchForm"));
    setWindowTitle(QStringLiteral("Quillset"));
    // A sizable window with minimize and close boxes that cannot be maximized.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    buildMenu();
    buildControls();
    buildListActions();

    // The designed client area, below the menu bar, at its fixed place on the screen, or as
    // near it as the screen allows.
    const QSize client = twipsSize(10905, 8070);
    const int menuHeight = menuBar()->sizeHint().height();
    // Below the designed area, a status line says how the last run ended.
    statusBar()->setObjectName(QStringLiteral("StatusLine"));
    statusBar()->setSizeGripEnabled(false);
    // As tall as its one line from the start, so that a message never takes from the area above.
    const int statusHeight = statusBar()->fontMetrics().height() + 8;
    statusBar()->setFixedHeight(statusHeight);
    resize(client.width(), client.height() + menuHeight + statusHeight);
    placeWindow(*this, QPoint(twips(885), twips(2430)), menuHeight);

    // The native window exists before the load handler, so that the border is known.
    create();

    // The browsing controls open on the process's current drive and directory, or on the home
    // folder when that cannot be opened (deleted, not UTF-8 text, too long).
    fillDrives();
    const QString startFolder = services_.drives.currentFolder();
    if (!dirList_->setPath(startFolder)) {
        dirList_->setPath(QDir::homePath());
        tell(QStringLiteral("Cannot open the folder Quillset was started in%1; your home folder "
                            "is shown instead.")
                 .arg(startFolder.isEmpty()
                          ? QString()
                          : QStringLiteral(" (%1)").arg(QDir::toNativeSeparators(startFolder))));
    }

    Form_Load();
    fileList_->setFocus();

    // The settings panel lies beyond the narrow window's edge: it is built just after the window
    // first shows, so that the window comes up without waiting for it.
    QMetaObject::invokeMethod(this, &DirectorySearchForm::settingsPanel, Qt::QueuedConnection);
}

SizeSettingsPanel* DirectorySearchForm::settingsPanel()
{
    if (panel_ == nullptr) {
        QWidget* client = centralWidget();
        const QList<QWidget*> before = client->findChildren<QWidget*>();
        panel_ = new SizeSettingsPanel(client, services_.sizeSettings, services_.installedPrinters);
        // Children added to a shown window start hidden.
        for (QWidget* widget : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!before.contains(widget)) {
                widget->setVisible(true);
            }
        }
        setTabOrder();
        panel_->LoadSizeSettings();
    }
    return panel_;
}

// About and Help go with the main window, however it goes.
DirectorySearchForm::~DirectorySearchForm()
{
    services_.infoWindows.closeAll();
}

// Opening and saving the print list: keyboard shortcuts of the window and the print list's
// context menu, so that the design's menus and buttons stay as they are.
void DirectorySearchForm::buildListActions()
{
    auto* open = new QAction(QStringLiteral("Open Print List..."), this);
    open->setObjectName(QStringLiteral("OpenPrintList"));
    open->setShortcut(QKeySequence::Open);
    auto* save = new QAction(QStringLiteral("Save Print List..."), this);
    save->setObjectName(QStringLiteral("SavePrintList"));
    save->setShortcut(QKeySequence::Save);
    auto* log = new QAction(QStringLiteral("Show Run Log"), this);
    log->setObjectName(QStringLiteral("ShowRunLog"));
    log->setShortcut(Qt::CTRL | Qt::Key_L);
    connect(log, &QAction::triggered, this, &DirectorySearchForm::ShowRunLog_Click);
    auto* sheets = new QAction(QStringLiteral("Choose Sheets..."), this);
    sheets->setObjectName(QStringLiteral("ChooseSheets"));
    connect(sheets, &QAction::triggered, this, &DirectorySearchForm::ChooseSheets_Click);
    printList_->addAction(sheets);
    for (QAction* action : {open, save, log}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        printList_->addAction(action);
    }
    printList_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The folder and its subfolders at once, as the console's -r walks them.
    auto* beneath = new QAction(QStringLiteral("Add All Drawings Here and Below"), this);
    beneath->setObjectName(QStringLiteral("AddAllBeneath"));
    dirList_->addAction(beneath);
    fileList_->addAction(beneath);
    dirList_->setContextMenuPolicy(Qt::ActionsContextMenu);
    fileList_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(beneath, &QAction::triggered, this, &DirectorySearchForm::AddAllBeneath_Click);
    connect(open, &QAction::triggered, this, &DirectorySearchForm::OpenPrintList_Click);
    connect(save, &QAction::triggered, this, &DirectorySearchForm::SavePrintList_Click);
}

QString DirectorySearchForm::chooseListFile(bool save)
{
    if (services_.chooseListFile) {
        return services_.chooseListFile(save);
    }
    const QString filter = QStringLiteral("Print lists (*.qslist);;All files (*)");
    return save ? QFileDialog::getSaveFileName(this, QStringLiteral("Save Print List"), QString(),
                                               filter)
                : QFileDialog::getOpenFileName(this, QStringLiteral("Open Print List"), QString(),
                                               filter);
}

std::optional<QStringList> DirectorySearchForm::chooseSheets(const QStringList& sheets,
                                                             const QStringList& chosen)
{
    if (services_.chooseSheets) {
        return services_.chooseSheets(sheets, chosen);
    }
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Sheets to Print"));
    auto* list = new QListWidget(&dialog);
    list->setAccessibleName(QStringLiteral("Sheets to print"));
    for (const QString& sheet : sheets) {
        auto* item = new QListWidgetItem(sheet, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(chosen.isEmpty() || chosen.contains(sheet) ? Qt::Checked
                                                                       : Qt::Unchecked);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    QStringList checked;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked) {
            checked << list->item(i)->text();
        }
    }
    return checked;
}

void DirectorySearchForm::ChooseSheets_Click()
{
    const int row = printList_->currentRow();
    if (row < 0) {
        services_.messages.show(QStringLiteral("Select a drawing in the print list first."));
        return;
    }
    const QString path = printList_->item(row)->text();
    std::vector<std::string> names;
    try {
        const std::shared_ptr<HostApplication> host = services_.obtainHost();
        if (!host) {
            services_.messages.show(
                QString::fromUtf8(texts::kHostNotRunning.data(),
                                  static_cast<qsizetype>(texts::kHostNotRunning.size())));
            return;
        }
        names = listDrawingSheets(*host, path.toStdString());
    } catch (const HostFailure& failure) {
        services_.messages.show(QStringLiteral("The sheets of %1 cannot be listed: %2")
                                    .arg(path, QString::fromStdString(failure.what())));
        return;
    }
    QStringList sheets;
    for (const std::string& name : names) {
        sheets << QString::fromStdString(name);
    }
    const std::optional<QStringList> chosen = chooseSheets(sheets, printList_->chosenSheets(row));
    if (!chosen) {
        return;
    }
    if (chosen->isEmpty()) {
        services_.messages.show(
            QStringLiteral("Choose at least one sheet, or remove the drawing from the list."));
        return;
    }
    // Every sheet chosen is no choice: later sheets of the drawing print too.
    printList_->setChosenSheets(row, chosen->size() == sheets.size() ? QStringList() : *chosen);
}

void DirectorySearchForm::ShowRunLog_Click()
{
    if (runLog_ == nullptr) {
        runLog_ = new RunLogWindow(this);
    }
    runLog_->setLines(runLogLines_.isEmpty() ? QStringList{QStringLiteral("No run yet.")}
                                             : runLogLines_);
    runLog_->show();
    runLog_->raise();
}

void DirectorySearchForm::AddAllBeneath_Click()
{
    QString why;
    const std::optional<platform::PrintPaths> found =
        platform::collectPrintPaths({fileList_->path()}, true, kMaxListEntries, &why);
    if (!found) {
        // More than the list could ever hold: nothing is added, and that is said.
        services_.messages.show(why);
        return;
    }
    appendToPrintList(found->files);
    if (!found->leftOut.isEmpty()) {
        QStringList said;
        for (const platform::PrintPaths::LeftOut& entry : found->leftOut) {
            said << QStringLiteral("%1: %2").arg(entry.path, entry.reason);
        }
        services_.messages.show(QStringLiteral("These were left out:\n%1").arg(said.join(u'\n')));
    }
}

void DirectorySearchForm::OpenPrintList_Click()
{
    const QString path = chooseListFile(false);
    if (path.isEmpty()) {
        return;
    }
    const auto read = platform::readPrintListFile(path);
    if (const auto* failure = std::get_if<platform::PrintListFailure>(&read)) {
        services_.messages.show(
            failure->fault == platform::PrintListFault::NotUtf8
                ? QStringLiteral("The print list %1 is not a print list: it is not UTF-8 text.")
                      .arg(path)
                : QStringLiteral("The print list %1 cannot be read: %2")
                      .arg(path, failure->fault == platform::PrintListFault::TooLarge
                                     ? QStringLiteral("it is too large")
                                     : failure->systemReason));
        return;
    }
    const QStringList& paths = std::get<QStringList>(read);
    QStringList gone;
    for (const QString& entry : paths) {
        if (!QFileInfo::exists(entry)) {
            gone << entry;
        }
    }
    printList_->clear();
    if (!printList_->append(paths)) {
        services_.messages.show(kListFull);
    }
    // What is no longer there stays in the list, said, so that the list is as it was kept.
    if (!gone.isEmpty()) {
        services_.messages.show(
            QStringLiteral("These drawings of the list are no longer there; they stay in the "
                           "list:\n%1")
                .arg(gone.join(u'\n')));
    }
}

void DirectorySearchForm::SavePrintList_Click()
{
    QString path = chooseListFile(true);
    if (path.isEmpty()) {
        return;
    }
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".qslist");
    }
    std::vector<std::string> entries;
    for (const QString& entry : printList_->entries()) {
        entries.push_back(entry.toStdString());
    }
    const std::optional<std::string> text = writePrintList(entries);
    if (!text) {
        services_.messages.show(QStringLiteral(
            "The print list cannot be saved: a drawing's name cannot stand on a line of its own."));
        return;
    }
    // Written whole or not at all: a full disk leaves the list that was there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text->data(), static_cast<qint64>(text->size())) !=
            static_cast<qint64>(text->size()) ||
        !file.commit()) {
        services_.messages.show(QStringLiteral("The print list cannot be saved in %1: %2")
                                    .arg(path, file.errorString()));
    }
}

void DirectorySearchForm::buildMenu()
{
    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("Help"));
    QAction* helpSteps = help->addAction(QStringLiteral("Help"));
    helpSteps->setObjectName(QStringLiteral("HelpSteps"));
    QAction* about = help->addAction(QStringLiteral("About"));
    about->setObjectName(QStringLiteral("About"));
    connect(helpSteps, &QAction::triggered, &services_.infoWindows, &InfoWindows::showHelp);
    connect(about, &QAction::triggered, &services_.infoWindows, &InfoWindows::showAbout);
}

QPushButton* DirectorySearchForm::addButton(const char* name, const QString& caption,
                                            const QRect& geometry)
{
    auto* button = new QPushButton(caption, centralWidget());
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    // No button of this window answers Enter or Esc.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void DirectorySearchForm::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    drivesBox_ = new QComboBox(client);
    drivesBox_->setObjectName(QStringLiteral("Drives"));
    drivesBox_->setAccessibleName(QStringLiteral("Drive"));
    drivesBox_->setGeometry(twipsRect(240, 120, 2415, 315));

    dirList_ = new DirectoryList(client);
    dirList_->setObjectName(QStringLiteral("DirList"));
    dirList_->setAccessibleName(QStringLiteral("Folders"));
    dirList_->setGeometry(twipsRect(210, 435, 2415, 4590));

    auto* drawingsLabel = new QLabel(QStringLiteral("Orvanta Drawings:"), client);
    drawingsLabel->setObjectName(QStringLiteral("Label5"));
    drawingsLabel->setGeometry(twipsRect(2760, 240, 1785, 240));

    fileList_ = new DrawingFileList(client);
    fileList_->setObjectName(QStringLiteral("FileList"));
    fileList_->setAccessibleName(QStringLiteral("Orvanta Drawings"));
    fileList_->setGeometry(twipsRect(2760, 480, 2775, 4575));

    addFile_ =
        addButton("AddFile", QStringLiteral("Add Selected"), twipsRect(5760, 480, 1215, 495));
    addFile_->setToolTip(QStringLiteral("\"Add Selected Files\""));
    addAllFiles_ =
        addButton("AddAllFiles", QStringLiteral("Add All"), twipsRect(5760, 1080, 1215, 495));
    addAllFiles_->setToolTip(QStringLiteral("\"Add All Files in this directory\""));
    addAllFiles_->setAccessibleDescription(
        QStringLiteral("With Shift: the drawings of its subfolders too"));
    advancedOptions_ = addButton("AdvancedOptions", QStringLiteral("Advanced -->"),
                                 twipsRect(5640, 4560, 1215, 495));

    auto* printListLabel = new QLabel(QStringLiteral("Files to be Printed"), client);
    printListLabel->setObjectName(QStringLiteral("Label2"));
    printListLabel->setGeometry(twipsRect(240, 5280, 2265, 360));

    printList_ = new PrintListBox(client);
    printList_->setObjectName(QStringLiteral("PrintList"));
    printList_->setAccessibleName(QStringLiteral("Files to be Printed"));
    // Files dropped from a file manager join the list by the same rules as Add All.
    connect(printList_, &PrintListBox::filesDropped, this, &DirectorySearchForm::addFiles);
    printList_->setGeometry(twipsRect(240, 5520, 5295, 2400));

    removeFile_ =
        addButton("RemoveFile", QStringLiteral("Remove Item"), twipsRect(5640, 5520, 1215, 495));
    clearList_ =
        addButton("ClearList", QStringLiteral("Clear List"), twipsRect(5640, 6120, 1215, 495));
    submitPrintJob_ = addButton("SubmitPrintJob", QStringLiteral("Submit Batch"),
                                twipsRect(5640, 6720, 1215, 495));
    cancel_ = addButton("Cancel", QStringLiteral("Cancel"), twipsRect(5640, 7320, 1215, 495));

    line1_ = new QFrame(client);
    line1_->setObjectName(QStringLiteral("Line1"));
    line1_->setFrameShape(QFrame::VLine);
    line1_->setFrameShadow(QFrame::Sunken);
    line1_->setGeometry(QRect(twips(7080) - 1, twips(-240), 2, twips(7800 + 240)));

    connect(drivesBox_, &QComboBox::currentIndexChanged, this, &DirectorySearchForm::Drives_Change);
    connect(dirList_, &DirectoryList::pathChanged, this, &DirectorySearchForm::DirList_Change);
    connect(dirList_, &DirectoryList::cannotOpen, this, [this](const QString& path) {
        services_.messages.show(QStringLiteral("Cannot open the folder %1.").arg(path));
    });
    connect(fileList_, &QListWidget::itemDoubleClicked, this,
            &DirectorySearchForm::FileList_DblClick);
    connect(addFile_, &QPushButton::clicked, this, &DirectorySearchForm::AddFile_Click);
    connect(addAllFiles_, &QPushButton::clicked, this, &DirectorySearchForm::AddAllFiles_Click);
    connect(removeFile_, &QPushButton::clicked, this, &DirectorySearchForm::RemoveFile_Click);
    connect(clearList_, &QPushButton::clicked, this, &DirectorySearchForm::ClearList_Click);
    connect(advancedOptions_, &QPushButton::clicked, this,
            &DirectorySearchForm::AdvancedOptions_Click);
    connect(submitPrintJob_, &QPushButton::clicked, this,
            &DirectorySearchForm::SubmitPrintJob_Click);
    connect(cancel_, &QPushButton::clicked, this, &DirectorySearchForm::Form_Terminate);
}

void DirectorySearchForm::setTabOrder()
{
    QList<QWidget*> order{fileList_,
                          dirList_,
                          drivesBox_,
                          printList_,
                          addFile_,
                          removeFile_,
                          submitPrintJob_,
                          cancel_,
                          clearList_,
                          panel_->row(0).printerList,
                          advancedOptions_,
                          panel_->row(0).scaleToFit,
                          panel_->row(0).numericScale,
                          panel_->row(0).upDown,
                          panel_->row(0).paperList};
    // The later rows are walked from their right end, where each row's paper stands.
    for (int i = 1; i < kSizeCategoryCount; ++i) {
        const SizeSettingsPanel::Row& row = panel_->row(i);
        order << row.paperList << row.upDown << row.numericScale << row.scaleToFit
              << row.printerList;
    }
    order << panel_->optionsButton() << addAllFiles_;
    for (qsizetype i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

void DirectorySearchForm::fillDrives()
{
    drives_ = services_.drives.drives();
    const QSignalBlocker blocker(drivesBox_);
    const QString currentRoot = services_.drives.rootOf(services_.drives.currentFolder());
    for (const platform::Drive& drive : std::as_const(drives_)) {
        drivesBox_->addItem(drive.rootPath);
        if (drive.rootPath == currentRoot) {
            drivesBox_->setCurrentIndex(drivesBox_->count() - 1);
        }
    }
}

// A window manager may add its border only after the window is shown; while the client width is
// the one the program set, the outer width is the one it asked for.
int DirectorySearchForm::outerWidth() const
{
    return width() == appliedClientWidth_ ? appliedOuterWidth_ : width() + frameWidth();
}

void DirectorySearchForm::setOuterWidth(int pixels)
{
    resize(pixels - frameWidth(), height());
    appliedClientWidth_ = width();
    appliedOuterWidth_ = pixels;
}

// The width of the window's border, left and right together, once the window system knows it.
int DirectorySearchForm::frameWidth() const
{
    const QWindow* native = windowHandle();
    if (native == nullptr) {
        return frameGeometry().width() - width();
    }
    const QMargins margins = native->frameMargins();
    return margins.left() + margins.right();
}

void DirectorySearchForm::Form_Load()
{
    setOuterWidth(twips(kNarrowWidthTwips));
    line1_->hide();
}

void DirectorySearchForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    Form_Terminate();
}

void DirectorySearchForm::Form_Terminate()
{
    // Nothing is asked or saved: every setting was written when it changed. Every other window
    // of the program closes with this one.
    progress_.reset();
    services_.infoWindows.closeAll();
    if (services_.endProgram) {
        services_.endProgram();
    }
}

void DirectorySearchForm::Drives_Change(int index)
{
    if (index < 0 || index >= drives_.size()) {
        return;
    }
    const QString root = drives_[index].rootPath;
    // Asked again now: a drive can become ready, or stop being, while the window is open.
    const QList<platform::Drive> now = services_.drives.drives();
    const auto same = [&root](const platform::Drive& drive) { return drive.rootPath == root; };
    const auto found = index < now.size() && same(now[index])
                           ? now.cbegin() + index
                           : std::find_if(now.cbegin(), now.cend(), same);
    const bool ready = found != now.cend() && found->ready;
    // A drive's current directory is the process's, when that lies on the drive.
    const QString current = services_.drives.currentFolder();
    const QString directory = services_.drives.rootOf(current) == root ? current : root;
    if (!ready || !dirList_->setPath(directory)) {
        services_.messages.show(QStringLiteral("Error setting Drive"));
    }
}

void DirectorySearchForm::DirList_Change()
{
    const QString path = dirList_->path();
    reportUndecodableNames(path, dirList_->listing().undecodable);
    switch (fileList_->show(path, dirList_->listing())) {
        case DrawingFileList::Listing::Complete:
            break;
        case DrawingFileList::Listing::Truncated:
            tell(QStringLiteral(
                     "The folder %1 holds more than %2 drawings; only the first %2 are listed.")
                     .arg(QDir::toNativeSeparators(path))
                     .arg(kMaxListEntries));
            break;
        case DrawingFileList::Listing::Unreadable:
            tell(QStringLiteral("Cannot read the folder %1; no drawings are listed.")
                     .arg(QDir::toNativeSeparators(path)));
            break;
    }
}

void DirectorySearchForm::reportUndecodableNames(const QString& folder,
                                                 const platform::UndecodableNames& leftOut)
{
    if (leftOut.isEmpty()) {
        return;
    }
    tell(QStringLiteral("%1 in %2 could not be listed: their names are not UTF-8 text, and such a "
                        "name cannot be handed to Orvanta. Rename them to print them.")
             .arg(leftOut.counted(), QDir::toNativeSeparators(folder)));
}

void DirectorySearchForm::tell(const QString& text)
{
    if (isVisible()) {
        services_.messages.show(text);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, text] { services_.messages.show(text); }, Qt::QueuedConnection);
}

void DirectorySearchForm::appendToPrintList(const QStringList& paths)
{
    if (!printList_->append(paths)) {
        services_.messages.show(kListFull);
    }
}

void DirectorySearchForm::addFiles(const QStringList& paths)
{
    QStringList files;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir()) {
            files << path;
            continue;
        }
        const QString folder = QDir::cleanPath(path);
        const platform::FolderListing listing = platform::listFolder(folder);
        if (!listing.readable) {
            services_.messages.show(QStringLiteral("Cannot read the folder %1; nothing was added "
                                                   "from it.")
                                        .arg(QDir::toNativeSeparators(folder)));
        }
        reportUndecodableNames(folder, listing.undecodable);
        for (const QString& name : listing.drawings) {
            files << folder + QDir::separator() + name;
        }
    }
    appendToPrintList(files);
}

void DirectorySearchForm::FileList_DblClick(QListWidgetItem* item)
{
    if (item != nullptr) {
        appendToPrintList({fileList_->joinedPath(item->text())});
    }
}

void DirectorySearchForm::AddFile_Click()
{
    appendToPrintList(fileList_->joinedPaths(DrawingFileList::Names::Selected));
}

void DirectorySearchForm::AddAllFiles_Click()
{
    // With Shift held, the folder's subfolders come too, as the context menu's action adds them.
    if (QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)) {
        AddAllBeneath_Click();
        return;
    }
    appendToPrintList(fileList_->joinedPaths(DrawingFileList::Names::All));
}

void DirectorySearchForm::RemoveFile_Click()
{
    printList_->removeSelected();
}

void DirectorySearchForm::ClearList_Click()
{
    printList_->clear();
}

void DirectorySearchForm::AdvancedOptions_Click()
{
    // Only the narrow width widens: any other width, a dragged one included, narrows.
    if (outerWidth() == twips(kNarrowWidthTwips)) {
        setOuterWidth(twips(kWideWidthTwips));
        line1_->show();
    } else {
        setOuterWidth(twips(kNarrowWidthTwips));
        line1_->hide();
    }
    settingsPanel()->applyEnabledStates();
}

void DirectorySearchForm::SubmitPrintJob_Click()
{
    // A submission never starts inside another, whatever reaches this handler during a run.
    if (submitting_) {
        return;
    }
    const QScopedValueRollback<bool> guard(submitting_, true);

    // A printer typed wrongly would fail every file of the run: it is told once, before any.
    // A print system that does not answer in time leaves the names to the host, which asks it
    // with limits of its own.
    const PrinterCheck printers = checkPrinters(
        *settingsPanel(), platform::asStdStrings(platform::hostBuiltInPrinters()), [this] {
            return platform::asStdStrings(services_.installedPrintersWithinLimit
                                              ? services_.installedPrintersWithinLimit()
                                              : std::optional(services_.installedPrinters()));
        });
    if (!printers.problem.empty()) {
        services_.messages.show(QString::fromStdString(printers.problem));
        return;
    }

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restorePointer = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    const int n = printList_->count();
    if (!progress_) {
        progress_ = std::make_unique<ProgressBarForm>();
    }
    progress_->show();
    QProgressBar* bar = progress_->bar();
    // However the run ends, the bar goes back to its start and the window hides, before the
    // pointer is restored.
    const auto hideProgress = qScopeGuard([this, bar] {
        bar->setValue(bar->minimum());
        progress_->hide();
    });
    // An empty list still gets a range, so that the bar stands still and empty behind the
    // message instead of showing a busy animation.
    bar->setMinimum(0);
    bar->setValue(bar->minimum());
    bar->setMaximum(std::max(1, 2 * n));

    // "Cancel" and this window's close box stop the run once the page in progress is done; then
    // what it recorded is closed and the program ends, as it would have at once without a run.
    // Esc and the progress window's close box stop it the same way and keep the program open,
    // as a long job is stopped in any desktop program.
    bool stopAsked = false;
    bool endAfterStop = false;
    const InputBlocker blocker(QApplication::topLevelWidgets(), cancel_, this, progress_.get(),
                               [&stopAsked, &endAfterStop](InputBlocker::Stop stop) {
                                   stopAsked = true;
                                   endAfterStop =
                                       endAfterStop || stop == InputBlocker::Stop::AndEnd;
                               });
    const PrintListEntries entries(*printList_);
    // What the desktop is told when the run is over: the sheets printed, the files failed, and
    // the folder where the host wrote the PDF files.
    RunTally tally;
    runLogLines_.clear();
    if (runLog_ != nullptr) {
        runLog_->setLines({});
    }
    tally.logged = [this](const QString& line) {
        runLogLines_ << line;
        if (runLog_ != nullptr) {
            runLog_->addLine(line);
        }
    };
    QString pdfFolder;
    const QString units = settingsPanel()->unitsText();
    const bool replacePdfs = settingsPanel()->replacesPdfFiles();
    const QString stamp = settingsPanel()->stampText();
    QStringList files;
    for (std::int16_t i = 0; i < entries.count(); ++i) {
        files << QString::fromStdString(entries.entry(i));
    }
    // Where the run's drawings are, so that the host's renderers read them all.
    const QStringList runFolders = platform::foldersOf(files);
    const HostObtainer obtain = [this, &pdfFolder, units, replacePdfs, stamp,
                                 runFolders]() -> std::shared_ptr<HostApplication> {
        std::shared_ptr<HostApplication> app = services_.obtainHost();
        if (const auto dbus = std::dynamic_pointer_cast<automation::DbusHostApplication>(app)) {
            try {
                pdfFolder = dbus->PdfFolder();
            } catch (const HostRefused&) {
                // A host that does not say keeps the run going; the folder goes unsaid.
            }
            try {
                dbus->SetRunChoices(units, replacePdfs, stamp);
            } catch (const HostRefused& refused) {
                // The run goes on as the host decides: said, not fatal.
                services_.messages.show(
                    QStringLiteral("The host cannot take the options chosen: %1")
                        .arg(QString::fromStdString(refused.what())));
            }
            dbus->SetRunFolders(runFolders);
        }
        return app;
    };
    PrintRunServices run{
        entries, *progress_, *settingsPanel(), services_.messages, obtain, &tally, [&stopAsked] {
            return stopAsked;
        }};
    run.stopBetweenSheets = true;
    run.copies = static_cast<std::int16_t>(settingsPanel()->copies());
    // Told the moment the last document is closed, before any summary waits for the user.
    bool desktopTold = false;
    tally.ended = [this, &tally, &pdfFolder, &stopAsked, &desktopTold] {
        if (notification_ == nullptr) {
            notification_ = new RunNotification(this);
        }
        desktopTold =
            notification_->tell(tally.sheetsPrinted, tally.filesFailed, pdfFolder, stopAsked);
        // Said in the window too, where it stays whether or not the desktop told it.
        statusBar()->showMessage(QStringLiteral("Last run: ") + runEndWords(tally.sheetsPrinted,
                                                                            tally.filesFailed,
                                                                            pdfFolder, stopAsked));
    };
    // Where no notification service told it, the summary says what printed and where.
    run.summaryClosing = [&tally, &pdfFolder, &desktopTold]() -> std::string {
        if (desktopTold) {
            return {};
        }
        return summaryClosingWords(tally.sheetsPrinted, pdfFolder).toStdString();
    };
    RunPrintJob(run);
    if (endAfterStop) {
        // After this handler has tidied up the progress window it uses.
        QTimer::singleShot(0, this, [this] { Form_Terminate(); });
    }
}

}  // namespace quillset::ui
