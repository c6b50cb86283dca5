// SPDX-License-Identifier: Apache-2.0
#include "print_list_box.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <memory>

#include "ui/list_limits.h"
#include "ui/uniform_rows.h"

namespace quillset::ui {
namespace {

// Where an entry keeps the sheets chosen for it.
constexpr int kChosenSheetsRole = Qt::UserRole + 1;

// Only URLs naming local files become paths, in the drag's order; a null or non-file payload gives
// an empty list, which the drag handlers take as refusal.
QStringList localFiles(const QMimeData* data)
{
    QStringList paths;
    if (data != nullptr) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                paths << url.toLocalFile();
            }
        }
    }
    return paths;
}

}  // namespace

PrintListBox::PrintListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorting stays off so rows keep the order they were added in.
    setSortingEnabled(false);
    setAcceptDrops(true);
    new UniformRowDelegate(this);
}

bool PrintListBox::append(const QStringList& paths)
{
    // Room is clamped to zero in case the list already holds more than the limit. Example: 32760
    // entries and 10 paths give room 7, so 7 are added and false is returned.
    const qsizetype room = kMaxListEntries - count();
    addItems(paths.mid(0, std::max<qsizetype>(0, room)));
    return paths.size() <= room;
}

void PrintListBox::removeSelected()
{
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    // takeItem only detaches the item; the unique_ptr temporary deletes it at the end of this
    // statement.
    std::unique_ptr<QListWidgetItem>(takeItem(row(selected.front())));
    // Afterwards no row is selected or current, not even the one that slid into the removed row's
    // place.
    clearSelection();
    setCurrentRow(-1);
}

QStringList PrintListBox::entries() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i) {
        out << item(i)->text();
    }
    return out;
}

QStringList PrintListBox::chosenSheets(int row) const
{
    const QListWidgetItem* found = item(row);
    // An out-of-range row gives an empty list, the same as an entry meaning every sheet.
    return found == nullptr ? QStringList() : found->data(kChosenSheetsRole).toStringList();
}

void PrintListBox::setChosenSheets(int row, const QStringList& sheets)
{
    if (QListWidgetItem* found = item(row)) {
        found->setData(kChosenSheetsRole, sheets);
        found->setToolTip(
            sheets.isEmpty() ? QString()
                             : QStringLiteral("Sheets: %1").arg(sheets.join(QStringLiteral(", "))));
    }
}

std::vector<std::string> PrintListEntries::chosenSheets(std::int16_t index) const
{
    std::vector<std::string> out;
    for (const QString& sheet : list_.chosenSheets(index)) {
        out.push_back(sheet.toStdString());
    }
    return out;
}

std::int16_t PrintListEntries::count() const
{
    return static_cast<std::int16_t>(list_.count());
}

std::string PrintListEntries::entry(std::int16_t index) const
{
    const QListWidgetItem* found = list_.item(index);
    return found == nullptr ? std::string() : found->text().toStdString();
}

void PrintListBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (!localFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void PrintListBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (!localFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void PrintListBox::dropEvent(QDropEvent* event)
{
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // The paths are only reported; the list adds nothing itself.
    emit filesDropped(paths);
}

}  // namespace quillset::ui
