// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QListWidget>
#include <QStringList>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

#include "engine/run_interfaces.h"

namespace quillset::ui {

// The print list: full paths in the order they were added, duplicates allowed, never sorted,
// at most one entry selected. The print run reads it through PrintListEntries below.
class PrintListBox : public QListWidget {
    Q_OBJECT

public:
    explicit PrintListBox(QWidget* parent = nullptr);

    // Appends at the end what fits under the list's limit; returns false when some did not fit.
    bool append(const QStringList& paths);
    // Removes the selected entry, if any; no entry is selected afterwards.
    void removeSelected();
    QStringList entries() const;
    // The sheets chosen for an entry, by name; empty for every sheet. Shown in its tooltip.
    QStringList chosenSheets(int row) const;
    void setChosenSheets(int row, const QStringList& sheets);

signals:
    // Local files dropped onto the list, from a file manager for instance, in their order.
    void filesDropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The print list as the print run reads it.
class PrintListEntries : public PrintListSource {
public:
    explicit PrintListEntries(const PrintListBox& list) : list_(list) {}

    std::int16_t count() const override;
    std::string entry(std::int16_t index) const override;
    std::vector<std::string> chosenSheets(std::int16_t index) const override;

private:
    const PrintListBox& list_;
};

}  // namespace quillset::ui
