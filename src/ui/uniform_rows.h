// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QStyledItemDelegate>

#include <array>

class QFontMetricsF;
class QListView;

namespace quillset::ui {

// Rows of one height, measured once instead of row by row: laying out a shown list of 20,000
// names row by row costs more than reading them from the disk. The list still gets as wide as
// its widest text, estimated from per-character advances as rows come and go, so that long
// entries scroll to their end.
class UniformRowDelegate : public QStyledItemDelegate {
public:
    // Installs itself as the list's delegate, owned by the list.
    explicit UniformRowDelegate(QListView* list);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void measureRows(int first, int last);
    void remeasureAll();
    double estimatedWidth(const QFontMetricsF& metrics, const QString& text);

    QListView* list_;
    double widest_ = 0.0;
    QString fontKey_;
    std::array<double, 128> asciiAdvances_{};
    QHash<char16_t, double> otherAdvances_;
};

}  // namespace quillset::ui
