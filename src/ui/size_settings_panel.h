// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

#include "engine/run_interfaces.h"
#include "settings/size_settings.h"

class QCheckBox;
class QActionGroup;
class QComboBox;
class QSpinBox;
class QToolButton;
class QLabel;
class QLineEdit;
class QWidget;

namespace quillset::ui {

class PrinterComboBox;
class UpDownControl;

// The six rows of size-specific print settings on the right of the main window. The controls
// hold the live printer and scale texts; every change is written to the store at once, and the
// print run reads the texts straight from the controls.
class SizeSettingsPanel : public QObject, public CategorySettingsSource {
    Q_OBJECT

public:
    struct Row {
        QLabel* caption = nullptr;
        QLabel* printerLabel = nullptr;
        PrinterComboBox* printerList = nullptr;
        QCheckBox* scaleToFit = nullptr;
        QLineEdit* numericScale = nullptr;
        UpDownControl* upDown = nullptr;
        PrinterComboBox* paperList = nullptr;  // not editable: the papers of the row's printer
    };

    // The papers a printer offers: what a person reads, and the setting text of each.
    struct PaperItem {
        QString caption;
        QString setting;
    };
    using PaperLister = std::function<std::vector<PaperItem>(const QString& printer)>;

    // The controls are made children of window at their designed places.
    SizeSettingsPanel(QWidget* window, SizeSettings& settings,
                      std::function<QStringList()> installedPrinters,
                      PaperLister printerPapers = systemPapers);

    // The papers the print system lists for a printer; for the host's own printers and any the
    // system does not know, the papers drawings are commonly printed on.
    static std::vector<PaperItem> systemPapers(const QString& printer);

    const Row& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    // The button of the choices that hold for every size: the unit of drawings that name none,
    // and what a PDF set does where a file of its name exists.
    QToolButton* optionsButton() const { return options_; }
    // "mm", "inch", or empty to let each drawing decide.
    QString unitsText() const;
    bool replacesPdfFiles() const;
    // How many copies of every page: 1 to 999.
    int copies() const;
    // The plot stamp every page carries, its fields unfilled; empty for none.
    QString stampText() const;

    // Reads the stored texts and fills every row with them.
    void LoadSizeSettings();
    // Disables the scale box and arrows of every row set to fit, and enables the others.
    void applyEnabledStates();

    std::string printerText(SizeCategory category) const override;
    std::string scaleText(SizeCategory category) const override;
    std::string paperText(SizeCategory category) const override;

private:
    void ScaleToFit_Click(int index);
    void UpDownSizeScale_UpClick(int index);
    void UpDownSizeScale_DownClick(int index);
    void NumericScale_Change(int index);
    void PrinterList_DropDown(int index);
    void PrinterList_Click(int index);
    void PrinterList_Change(int index);
    void PaperList_DropDown(int index);
    void PaperList_Click(int index);
    void Units_Click();
    void ExistingPdf_Click();
    void Copies_Change();
    void Stamp_Change();
    void buildOptions(QWidget* window);

    // Shows the paper setting as chosen, adding it where the list does not hold it.
    void showPaper(int index, const QString& setting);

    void stepScale(int index, double step);
    void setScaleEnabled(int index, bool enabled);

    SizeSettings& settings_;
    std::function<QStringList()> installedPrinters_;
    PaperLister printerPapers_;
    std::array<Row, kSizeCategoryCount> rows_;
    QToolButton* options_ = nullptr;
    QActionGroup* units_ = nullptr;        // each action's data: its setting text
    QActionGroup* existingPdf_ = nullptr;  // "keep" or "replace"
    QSpinBox* copies_ = nullptr;           // in the options' menu
    QLineEdit* stamp_ = nullptr;           // in the options' menu
};

}  // namespace quillset::ui
