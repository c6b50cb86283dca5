// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QList>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "engine/host.h"
#include "platform/drives.h"
#include "platform/folder_listing.h"
#include "platform/registry.h"
#include "platform/system_services.h"
#include "settings/size_settings.h"

class QAction;
class QComboBox;
class QFrame;
class QListWidgetItem;
class QPushButton;

namespace quillset::ui {

class DirectoryList;
class DrawingFileList;
class InfoWindows;
class MessageBox;
class PrintListBox;
class ProgressBarForm;
class RunLogWindow;
class RunNotification;
class SizeSettingsPanel;

// What the main window needs from the rest of the program.
struct MainWindowServices {
    SizeSettings& sizeSettings;
    MessageBox& messages;
    const platform::DriveService& drives;
    std::function<QStringList()> installedPrinters;
    HostObtainer obtainHost;
    // About and Help, which the Help menu shows and which close with this window.
    InfoWindows& infoWindows;
    // Ends the program with all its windows.
    std::function<void()> endProgram;
    // The printers there are, asked with a time limit before a run: nothing when the print
    // system does not answer in time. Unset: installedPrinters, which always answers.
    std::function<std::optional<QStringList>()> installedPrintersWithinLimit = {};
    // The print list file to open, or to save to when save is set; empty when the user chose
    // none. Unset: the desktop's file dialog.
    std::function<QString(bool save)> chooseListFile = {};
    // The sheets to print of a drawing whose sheets are these, from those chosen before
    // (empty: all); nothing when the user cancelled. Unset: a check list in a dialog.
    std::function<std::optional<QStringList>(const QStringList& sheets, const QStringList& chosen)>
        chooseSheets = {};
};

// The main window: browsing drives, directories and drawing files, the print list, and the
// size-specific settings panel beyond its right edge.
class DirectorySearchForm : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kNarrowWidthTwips = 7200;
    static constexpr int kWideWidthTwips = 11000;

    explicit DirectorySearchForm(MainWindowServices services, QWidget* parent = nullptr);
    ~DirectorySearchForm() override;

    int outerWidth() const;
    void setOuterWidth(int pixels);

    PrintListBox* printList() const { return printList_; }
    // Appends files as "Add All" does: in order, duplicates kept, up to the list's limit. A
    // folder contributes its drawings, as Add All would add them from the file list.
    void addFiles(const QStringList& paths);
    // The settings panel, built now if the window has not built it yet.
    SizeSettingsPanel* settingsPanel();
    // The progress window, once a submission has made it.
    ProgressBarForm* progressWindow() const { return progress_.get(); }
    InfoWindows* infoWindows() const { return &services_.infoWindows; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Form_Terminate();
    void Drives_Change(int index);
    void DirList_Change();
    void FileList_DblClick(QListWidgetItem* item);
    void AddFile_Click();
    void AddAllFiles_Click();
    void RemoveFile_Click();
    void ClearList_Click();
    void AdvancedOptions_Click();
    void SubmitPrintJob_Click();

    void buildControls();
    void buildMenu();
    void buildListActions();
    void OpenPrintList_Click();
    void AddAllBeneath_Click();
    void ShowRunLog_Click();
    void ChooseSheets_Click();
    std::optional<QStringList> chooseSheets(const QStringList& sheets, const QStringList& chosen);
    void SavePrintList_Click();
    QString chooseListFile(bool save);
    void setTabOrder();
    void fillDrives();
    void appendToPrintList(const QStringList& paths);
    void reportUndecodableNames(const QString& folder, const platform::UndecodableNames& leftOut);
    // Tells the user something, once the window is up: what is found while the window is being
    // built waits until it shows, so that no message stands alone before it.
    void tell(const QString& text);
    int frameWidth() const;
    QPushButton* addButton(const char* name, const QString& caption, const QRect& geometry);

    MainWindowServices services_;
    QList<platform::Drive> drives_;
    QComboBox* drivesBox_ = nullptr;
    DirectoryList* dirList_ = nullptr;
    DrawingFileList* fileList_ = nullptr;
    PrintListBox* printList_ = nullptr;
    QPushButton* addFile_ = nullptr;
    QPushButton* addAllFiles_ = nullptr;
    QPushButton* advancedOptions_ = nullptr;
    QPushButton* removeFile_ = nullptr;
    QPushButton* clearList_ = nullptr;
    QPushButton* submitPrintJob_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QFrame* line1_ = nullptr;
    SizeSettingsPanel* panel_ = nullptr;
    std::unique_ptr<ProgressBarForm> progress_;
    RunNotification* notification_ = nullptr;  // a child: tells the desktop a run is over
    RunLogWindow* runLog_ = nullptr;           // a child, made when first shown
    QStringList runLogLines_;                  // the last run's log
    bool submitting_ = false;
    int appliedClientWidth_ = -1;
    int appliedOuterWidth_ = -1;
};

}  // namespace quillset::ui
