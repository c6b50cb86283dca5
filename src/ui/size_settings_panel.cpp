// SPDX-License-Identifier: Apache-2.0
#include "size_settings_panel.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QWidgetAction>

#include <limits>

#include "engine/paper_choice.h"
#include "engine/print_run.h"
#include "engine/scale_text.h"
#include "platform/printers.h"
#include "ui/printer_combo_box.h"
#include "ui/twips.h"
#include "ui/up_down_control.h"

namespace quillset::ui {
namespace {

// Each row sits 1200 twips, or 80 pixels, below the one before. Row 2's caption at top 720 lands
// at 720 + 2400 = 3120 twips, which twips() rounds to 208 pixels.
constexpr int kRowPitch = 1200;
// One click of an arrow adds this to the row's scale or takes it away.
constexpr double kScaleStep = 0.1;
// The text a row shows, and so stores, while Scale To Fit is checked.
const QString kFitScale = QStringLiteral("0.0");
const QString kManualScale = QStringLiteral("1.0");

QRect rowRect(int index, int left, int top, int width, int height)
{
    return twipsRect(left, top + kRowPitch * index, width, height);
}

// A string_view need not end in a null, so its length is passed rather than relying on a
// terminator.
QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Where the platform answers for the printer, its list alone is used. Each setting text is built
// by paperTextFor from the paper's key and its width and length in millimetres. Otherwise the
// common papers are offered, with caption and stored text converted from UTF-8.
std::vector<SizeSettingsPanel::PaperItem> SizeSettingsPanel::systemPapers(const QString& printer)
{
    std::vector<PaperItem> papers;
    if (const auto listed = platform::systemPrinterPapers(printer)) {
        for (const platform::PrinterPaper& paper : *listed) {
            papers.push_back(
                {paper.caption, QString::fromStdString(paperTextFor(
                                    paper.key.toStdString(), paper.widthMm, paper.lengthMm))});
        }
        return papers;
    }
    for (const CommonPaper& paper : commonPapers()) {
        papers.push_back({toQString(paper.caption), toQString(paper.stored)});
    }
    return papers;
}

// Builds the heading, the options button and one row of controls for each size category, then
// wires each control to its row's handler. The panel keeps a reference to settings, which must
// outlive it. installedPrinters and printerPapers are called again on every drop-down.
SizeSettingsPanel::SizeSettingsPanel(QWidget* window, SizeSettings& settings,
                                     std::function<QStringList()> installedPrinters,
                                     PaperLister printerPapers)
    : QObject(window),
      settings_(settings),
      installedPrinters_(std::move(installedPrinters)),
      printerPapers_(std::move(printerPapers))
{
    auto* heading = new QLabel(QStringLiteral("Size-Specific Print Settings"), window);
    heading->setObjectName(QStringLiteral("Label1"));
    heading->setGeometry(twipsRect(7200, 360, 2265, 345));

    buildOptions(window);

    for (int i = 0; i < kSizeCategoryCount; ++i) {
        Row& row = rows_[static_cast<std::size_t>(i)];
        // Names each control by its kind and its row, so row 2's printer list is PrinterList_2.
        const auto name = [i](const char* control) {
            return QStringLiteral("%1_%2").arg(QLatin1StringView(control)).arg(i);
        };

        const QString caption = toQString(kSizeCategories[static_cast<std::size_t>(i)].caption);
        row.caption = new QLabel(caption, window);
        row.caption->setObjectName(name("Label3"));
        row.caption->setGeometry(rowRect(i, 7320, 720, 2265, 225));
        QFont bold = row.caption->font();
        bold.setBold(true);
        row.caption->setFont(bold);

        row.printerLabel = new QLabel(QStringLiteral("Printer:"), window);
        row.printerLabel->setObjectName(name("Label4"));
        row.printerLabel->setGeometry(rowRect(i, 7440, 960, 2265, 225));

        row.printerList = new PrinterComboBox(window);
        row.printerList->setObjectName(name("PrinterList"));
        // Six rows of the same controls: each says which size it sets, read on its own.
        row.printerList->setAccessibleName(caption + QStringLiteral(" printer"));
        row.printerList->setGeometry(rowRect(i, 7440, 1200, 3375, 315));

        row.scaleToFit = new QCheckBox(QStringLiteral("Scale To Fit"), window);
        row.scaleToFit->setObjectName(name("ScaleToFit"));
        row.scaleToFit->setAccessibleName(caption + QStringLiteral(": Scale To Fit"));
        row.scaleToFit->setGeometry(rowRect(i, 7440, 1560, 1215, 255));

        row.numericScale = new QLineEdit(kFitScale, window);
        row.numericScale->setObjectName(name("NumericScale"));
        row.numericScale->setAccessibleName(caption + QStringLiteral(" scale"));
        row.numericScale->setGeometry(rowRect(i, 8760, 1560, 495, 285));
        // Lifts QLineEdit's default limit of 32767 characters, so a stored scale text of any
        // length is shown whole.
        row.numericScale->setMaxLength(std::numeric_limits<int>::max());

        row.upDown = new UpDownControl(window);
        row.upDown->setObjectName(name("UpDownSizeScale"));
        row.upDown->setAccessibleName(caption + QStringLiteral(" scale up or down"));
        row.upDown->setGeometry(rowRect(i, 9255, 1560, 240, 285));

        row.paperList = new PrinterComboBox(window);
        row.paperList->setEditable(false);
        row.paperList->setObjectName(name("PaperList"));
        row.paperList->setAccessibleName(caption + QStringLiteral(" paper"));
        row.paperList->setToolTip(QStringLiteral("The paper %1 print on").arg(caption.toLower()));
        row.paperList->setGeometry(rowRect(i, 9600, 1560, 1215, 285));
        row.paperList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // With an empty setting this seeds the list with its two fixed entries and selects Usual
        // paper, whose data is the same null string that is passed here.
        showPaper(i, {});

        // Every change, by the user or by the program, runs its handler before it returns.
        connect(row.scaleToFit, &QCheckBox::toggled, this, [this, i] { ScaleToFit_Click(i); });
        connect(row.upDown, &UpDownControl::upClicked, this,
                [this, i] { UpDownSizeScale_UpClick(i); });
        connect(row.upDown, &UpDownControl::downClicked, this,
                [this, i] { UpDownSizeScale_DownClick(i); });
        connect(row.numericScale, &QLineEdit::textChanged, this,
                [this, i] { NumericScale_Change(i); });
        connect(row.printerList, &PrinterComboBox::aboutToDropDown, this,
                [this, i] { PrinterList_DropDown(i); });
        // activated fires only when the user picks from the list; editTextChanged fires on every
        // change of the text, typed or set. Both paths save the printer.
        connect(row.printerList, &QComboBox::activated, this, [this, i] { PrinterList_Click(i); });
        connect(row.printerList, &QComboBox::editTextChanged, this,
                [this, i] { PrinterList_Change(i); });
        connect(row.paperList, &PrinterComboBox::aboutToDropDown, this,
                [this, i] { PaperList_DropDown(i); });
        // Only a user's pick saves a paper. showPaper and the drop-down rebuild set the index
        // without raising activated.
        connect(row.paperList, &QComboBox::activated, this, [this, i] { PaperList_Click(i); });
    }
}

void SizeSettingsPanel::LoadSizeSettings()
{
    // Everything is read before any control changes, so the write-backs below cannot change
    // what is read.
    const StoredSizeSettings stored = settings_.read();
    for (int i = 0; i < kSizeCategoryCount; ++i) {
        const Row& current = row(i);
        // setEditText raises editTextChanged, so PrinterList_Change saves the printer text back as
        // it was read. The setText below does the same for the scale.
        current.printerList->setEditText(stored.printers[static_cast<std::size_t>(i)]);
        showPaper(i, stored.papers[static_cast<std::size_t>(i)]);
        const QString scale = stored.scales[static_cast<std::size_t>(i)];
        current.numericScale->setText(scale);
        // A stored scale that is not a number comes up as fit, like zero.
        const double number = parseScaleText(scale.toStdString()).value_or(0.0);
        if (number != 0.0) {
            setScaleEnabled(i, true);
        } else {
            // Where the box was unchecked, toggled runs ScaleToFit_Click. That replaces the shown
            // text with 0.0, which then goes to the store over what was read.
            current.scaleToFit->setChecked(true);
            setScaleEnabled(i, false);
        }
    }
    {
        // Blocked so that showing the stored stamp does not run Stamp_Change and write it back.
        const QSignalBlocker blocker(stamp_);
        stamp_->setText(stored.stamp);
    }
    // A stored count that is not one comes up as one copy; showing it writes nothing.
    {
        const QSignalBlocker blocker(copies_);
        copies_->setValue(copiesFromText(stored.copies).value_or(1));
    }
    // A stored text no choice has comes up as the first choice.
    for (QActionGroup* group : {units_, existingPdf_}) {
        const QString text = group == units_ ? stored.units : stored.existingPdf;
        const QList<QAction*> choices = group->actions();
        const auto chosen = std::find_if(choices.cbegin(), choices.cend(), [&](QAction* choice) {
            return choice->data().toString() == text;
        });
        (chosen != choices.cend() ? *chosen : choices.front())->setChecked(true);
    }
}

// Builds the options button and its menu: two exclusive groups of choices, then a copies row and a
// stamp row. The handlers are connected only at the end, so the first choices checked and the
// copies range set here write nothing to the store.
void SizeSettingsPanel::buildOptions(QWidget* window)
{
    // Beside the heading: the choices that hold for every size, in a menu, so that the rows
    // keep their places.
    options_ = new QToolButton(window);
    options_->setObjectName(QStringLiteral("Options"));
    options_->setText(QStringLiteral("Options"));
    options_->setAccessibleName(QStringLiteral("Options for every size"));
    options_->setToolTip(QStringLiteral(
        "The unit of drawings that name none, and what a PDF set does with a file of its name"));
    options_->setPopupMode(QToolButton::InstantPopup);
    options_->setFocusPolicy(Qt::StrongFocus);
    options_->setGeometry(twipsRect(9600, 345, 1215, 285));
    auto* menu = new QMenu(options_);
    options_->setMenu(menu);

    // Adds a headed section of checkable actions whose data holds the text stored for each. They
    // are grouped so that checking one unchecks the others, since QActionGroup is exclusive by
    // default.
    const auto addChoices = [menu](const QString& heading,
                                   const QList<std::pair<QString, QString>>& choices) {
        menu->addSection(heading);
        auto* group = new QActionGroup(menu);
        for (const auto& [caption, setting] : choices) {
            QAction* choice = menu->addAction(caption);
            choice->setCheckable(true);
            choice->setData(setting);
            group->addAction(choice);
        }
        // Starting with the first choice checked gives checkedAction() an action to return.
        // unitsText, replacesPdfFiles and ExistingPdf_Click read it without a null check.
        group->actions().front()->setChecked(true);
        return group;
    };
    units_ = addChoices(QStringLiteral("Drawings that name no unit"),
                        {{QStringLiteral("Units as the drawing suggests"), QString()},
                         {QStringLiteral("Millimetres"), QStringLiteral("mm")},
                         {QStringLiteral("Inches"), QStringLiteral("inch")}});
    existingPdf_ = addChoices(QStringLiteral("A PDF set whose file name is taken"),
                              {{QStringLiteral("Keep both: name (2).pdf"), QStringLiteral("keep")},
                               {QStringLiteral("Replace the file"), QStringLiteral("replace")}});
    // A labelled field as a row of the menu; the row takes the field.
    const auto addRow = [menu](const QString& label, QWidget* field) {
        auto* row = new QWidget(menu);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 2, 8, 2);
        auto* caption = new QLabel(label, row);
        caption->setBuddy(field);
        layout->addWidget(caption);
        layout->addWidget(field);
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(row);
        menu->addAction(action);
    };
    menu->addSection(QStringLiteral("Every page"));
    copies_ = new QSpinBox(menu);
    copies_->setObjectName(QStringLiteral("Copies"));
    copies_->setAccessibleName(QStringLiteral("Copies of every page"));
    copies_->setRange(1, kMaxCopies);
    addRow(QStringLiteral("Copies:"), copies_);
    stamp_ = new QLineEdit(menu);
    stamp_->setObjectName(QStringLiteral("Stamp"));
    stamp_->setAccessibleName(QStringLiteral("Plot stamp of every page"));
    stamp_->setPlaceholderText(QStringLiteral("{file}  {sheet}  {date} {time}"));
    stamp_->setToolTip(QStringLiteral(
        "A line small in a corner of every page: {file}, {sheet}, {date}, {time}, {printer}, "
        "{scale} and {user} are filled in"));
    stamp_->setMaxLength(200);
    stamp_->setMinimumWidth(220);
    addRow(QStringLiteral("Stamp:"), stamp_);
    connect(stamp_, &QLineEdit::textChanged, this, [this] { Stamp_Change(); });
    connect(copies_, &QSpinBox::valueChanged, this, [this] { Copies_Change(); });
    connect(units_, &QActionGroup::triggered, this, [this] { Units_Click(); });
    connect(existingPdf_, &QActionGroup::triggered, this, [this] { ExistingPdf_Click(); });
}

QString SizeSettingsPanel::unitsText() const
{
    return units_->checkedAction()->data().toString();
}

bool SizeSettingsPanel::replacesPdfFiles() const
{
    return existingPdf_->checkedAction()->data().toString() == QStringLiteral("replace");
}

QString SizeSettingsPanel::stampText() const
{
    return stamp_->text();
}

void SizeSettingsPanel::Stamp_Change()
{
    settings_.SaveStampSetting(stamp_->text());
}

int SizeSettingsPanel::copies() const
{
    return copies_->value();
}

void SizeSettingsPanel::Copies_Change()
{
    settings_.SaveCopiesSetting(QString::number(copies_->value()));
}

void SizeSettingsPanel::Units_Click()
{
    settings_.SaveUnitsSetting(unitsText());
}

void SizeSettingsPanel::ExistingPdf_Click()
{
    settings_.SaveExistingPdfSetting(existingPdf_->checkedAction()->data().toString());
}

void SizeSettingsPanel::applyEnabledStates()
{
    for (int i = 0; i < kSizeCategoryCount; ++i) {
        setScaleEnabled(i, !row(i).scaleToFit->isChecked());
    }
}

std::string SizeSettingsPanel::printerText(SizeCategory category) const
{
    // The currentText of the editable list is the text in its edit field, so a typed name that no
    // drop-down lists is returned as typed.
    return row(toIndex(category)).printerList->currentText().toStdString();
}

std::string SizeSettingsPanel::scaleText(SizeCategory category) const
{
    return row(toIndex(category)).numericScale->text().toStdString();
}

std::string SizeSettingsPanel::paperText(SizeCategory category) const
{
    // Returns the item's data, not its caption. Usual paper yields a null string, Sheet's own size
    // yields the text of kSheetOwnPaper, and a printer's paper yields the setting text that
    // systemPapers or the lister built.
    return row(toIndex(category)).paperList->currentData().toString().toStdString();
}

// The two fixed entries are added only to an empty list, so they always come first. Signals are
// blocked, so showing a setting raises no handler.
void SizeSettingsPanel::showPaper(int index, const QString& setting)
{
    QComboBox* box = row(index).paperList;
    const QSignalBlocker blocker(box);
    if (box->count() == 0) {
        box->addItem(QStringLiteral("Usual paper"), QString());
        box->addItem(QStringLiteral("Sheet's own size"), QString::fromUtf8(kSheetOwnPaper.data()));
    }
    int found = box->findData(setting);
    // Example: with only the two fixed entries, a setting that is not listed is appended with
    // itself as caption and selected at index 2.
    if (found < 0) {
        // A paper kept from another printer, or typed on the command line's terms.
        box->addItem(setting, setting);
        found = box->count() - 1;
    }
    box->setCurrentIndex(found);
}

// Rebuilds the paper list from the row's printer just before it opens. The chosen setting is read
// before clear() loses it, and the fixed entries are seeded. The printer's papers are then
// appended, skipping any setting already listed. Finally the old choice is selected again, and is
// appended at the end if the printer no longer offers it.
void SizeSettingsPanel::PaperList_DropDown(int index)
{
    QComboBox* box = row(index).paperList;
    const QString chosen = box->currentData().toString();
    {
        // Rebuilding the list keeps the choice and writes nothing.
        const QSignalBlocker blocker(box);
        box->clear();
    }
    showPaper(index, {});
    // Held over the appends, since the scope of the blocker above has ended.
    const QSignalBlocker blocker(box);
    for (const PaperItem& paper : printerPapers_(row(index).printerList->currentText())) {
        if (box->findData(paper.setting) < 0) {
            box->addItem(paper.caption, paper.setting);
        }
    }
    showPaper(index, chosen);
}

void SizeSettingsPanel::PaperList_Click(int index)
{
    // Saves the setting text from the item's data, so the store holds what paperText hands the
    // run, not the caption.
    settings_.SavePaperSetting(index, row(index).paperList->currentData().toString());
}

// Either branch changes the scale text, and its textChanged runs NumericScale_Change. So checking
// or unchecking saves 0.0 or 1.0 at once, wherever the text differs.
void SizeSettingsPanel::ScaleToFit_Click(int index)
{
    const Row& current = row(index);
    if (current.scaleToFit->isChecked()) {
        current.numericScale->setText(kFitScale);
        setScaleEnabled(index, false);
    } else {
        // Unchecking always restarts the scale at 1.0.
        current.numericScale->setText(kManualScale);
        setScaleEnabled(index, true);
    }
}

void SizeSettingsPanel::UpDownSizeScale_UpClick(int index)
{
    stepScale(index, kScaleStep);
}

void SizeSettingsPanel::UpDownSizeScale_DownClick(int index)
{
    stepScale(index, -kScaleStep);
}

void SizeSettingsPanel::stepScale(int index, double step)
{
    // Adds step to the number the text starts with, as leadingNumber reads it, and writes the
    // result back through formatScale. setText then saves it through NumericScale_Change.
    QLineEdit* box = row(index).numericScale;
    const double value = leadingNumber(box->text().toStdString()) + step;
    box->setText(QString::fromStdString(formatScale(value)));
}

void SizeSettingsPanel::NumericScale_Change(int index)
{
    // Saves the text as it stands after each change, keystroke by keystroke.
    settings_.SaveScaleSetting(index, row(index).numericScale->text());
}

// Refreshes the list of installed printers each time it is about to open, so printers added since
// the last look appear.
void SizeSettingsPanel::PrinterList_DropDown(int index)
{
    PrinterComboBox* box = row(index).printerList;
    // Rebuilding the list leaves the typed text as it was and writes nothing.
    const QSignalBlocker blocker(box);
    const QString text = box->currentText();
    box->clear();
    box->addItems(installedPrinters_());
    // Adding items to the emptied list makes the first one current and puts its name in the edit
    // field. Clearing the index and restoring the text keeps what the user had typed.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

void SizeSettingsPanel::PrinterList_Click(int index)
{
    settings_.SavePrinterSetting(index, row(index).printerList->currentText());
}

void SizeSettingsPanel::PrinterList_Change(int index)
{
    PrinterList_Click(index);
}

void SizeSettingsPanel::setScaleEnabled(int index, bool enabled)
{
    const Row& current = row(index);
    // Only the box and the arrows change. The checkbox stays enabled, so fit can always be
    // switched off.
    current.numericScale->setEnabled(enabled);
    current.upDown->setEnabled(enabled);
}

}  // namespace quillset::ui
