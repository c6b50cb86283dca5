// SPDX-License-Identifier: Apache-2.0
#include "uniform_rows.h"

#include <QFontMetricsF>
#include <QListView>

#include <cmath>

namespace quillset::ui {

UniformRowDelegate::UniformRowDelegate(QListView* list) : QStyledItemDelegate(list), list_(list)
{
    // With uniform sizes set, the list asks sizeHint about a single row and gives every row that
    // size. This is why sizeHint widens that row to the widest text.
    list->setUniformItemSizes(true);
    list->setItemDelegate(this);
    QAbstractItemModel* model = list->model();
    // Inserted rows can only widen the widest text, so only they are measured. Removal, reset and
    // changed data may narrow it, so those cases remeasure every row from zero.
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { measureRows(first, last); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, &UniformRowDelegate::remeasureAll);
    connect(model, &QAbstractItemModel::modelReset, this, &UniformRowDelegate::remeasureAll);
    connect(model, &QAbstractItemModel::dataChanged, this, &UniformRowDelegate::remeasureAll);
}

double UniformRowDelegate::estimatedWidth(const QFontMetricsF& metrics, const QString& text)
{
    // Sums cached advances per UTF-16 unit and ignores kerning, so the width is an estimate. ASCII
    // units sit in a fixed array where -1 marks one not yet measured; other units sit in a hash.
    double width = 0.0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < asciiAdvances_.size()) {
            double& advance = asciiAdvances_[unit];
            if (advance < 0.0) {
                advance = metrics.horizontalAdvance(c);
            }
            width += advance;
        } else {
            auto known = otherAdvances_.find(unit);
            if (known == otherAdvances_.end()) {
                known = otherAdvances_.insert(unit, metrics.horizontalAdvance(c));
            }
            width += *known;
        }
    }
    return width;
}

void UniformRowDelegate::measureRows(int first, int last)
{
    const QFont& font = list_->font();
    // A changed font makes every cached advance stale, so the caches are emptied before measuring
    // with the new font.
    if (const QString key = font.key(); key != fontKey_) {
        fontKey_ = key;
        asciiAdvances_.fill(-1.0);
        otherAdvances_.clear();
    }
    const QFontMetricsF metrics(font);
    const QAbstractItemModel* model = list_->model();
    for (int row = first; row <= last; ++row) {
        widest_ =
            std::max(widest_, estimatedWidth(metrics, model->index(row, 0).data().toString()));
    }
}

void UniformRowDelegate::remeasureAll()
{
    widest_ = 0.0;
    // With no rows, last is -1, the loop does not run and the widest stays 0.
    measureRows(0, list_->model()->rowCount() - 1);
}

QSize UniformRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    // The row the list samples, widened by what its text lacks of the widest text.
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    const double sampleText = QFontMetricsF(option.font).horizontalAdvance(index.data().toString());
    // Example: a hint 120 wide for a sample text 80 wide, with the widest at 200.4, gives 120 +
    // ceil(120.4) + 1 = 242. max keeps the base hint where the estimate falls short of the sample.
    const int widest = hint.width() + static_cast<int>(std::ceil(widest_ - sampleText)) + 1;
    hint.setWidth(std::max(hint.width(), widest));
    return hint;
}

}  // namespace quillset::ui
