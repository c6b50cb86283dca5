// SPDX-License-Identifier: Apache-2.0
#include "printer_combo_box.h"

namespace quillset::ui {

PrinterComboBox::PrinterComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Typing writes exactly what was typed, with no completion filled in.
    setCompleter(nullptr);
}

void PrinterComboBox::showPopup()
{
    emit aboutToDropDown();
    QComboBox::showPopup();
}

}  // namespace quillset::ui
