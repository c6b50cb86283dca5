// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QComboBox>

namespace quillset::ui {

// An editable combo box that says when its list is about to drop down, so the list can be
// rebuilt first.
class PrinterComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit PrinterComboBox(QWidget* parent = nullptr);

    void showPopup() override;

signals:
    void aboutToDropDown();
};

}  // namespace quillset::ui
