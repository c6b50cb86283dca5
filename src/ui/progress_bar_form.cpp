// SPDX-License-Identifier: Apache-2.0
#include "progress_bar_form.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QScopedValueRollback>

#include <cmath>

#include "ui/twips.h"

namespace quillset::ui {
namespace {

// The path on at most two lines of the given width: the first line as full as it can be, broken
// after a separator when one is near the end, the rest elided in the middle when it is longer.
QString inTwoLines(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width) {
        return path;
    }
    qsizetype fitting = 0;  // the longest start of the path that fits one line
    for (qsizetype low = 1, high = path.size(); low <= high;) {
        const qsizetype middle = (low + high) / 2;
        if (metrics.horizontalAdvance(path.left(middle)) <= width) {
            fitting = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    const qsizetype separator = path.lastIndexOf(QLatin1Char('/'), fitting - 1);
    const qsizetype split = separator >= fitting * 2 / 3 ? separator + 1 : fitting;
    return path.left(split) + QLatin1Char('\n') +
           metrics.elidedText(path.mid(split), Qt::ElideMiddle, width);
}

}  // namespace

ProgressBarForm::ProgressBarForm(QWidget* parent)
    : QWidget(parent, Qt::Window),
      bar_(new QProgressBar(this)),
      status_(new QLabel(this)),
      item_(new QLabel(this))
{
    setObjectName(QStringLiteral("ProgressBarForm"));
    setWindowTitle(QStringLiteral("Quillset Progress"));
    resize(twipsSize(4680, 1590));

    bar_->setObjectName(QStringLiteral("ProgressBar1"));
    bar_->setGeometry(twipsRect(480, 360, 3735, 255));
    bar_->setTextVisible(false);

    status_->setObjectName(QStringLiteral("CurrentProcessLabel"));
    status_->setGeometry(twipsRect(480, 720, 2055, 255));

    item_->setObjectName(QStringLiteral("CurrentItemLabel"));
    item_->setGeometry(twipsRect(480, 1080, 4095, 495));
    item_->setWordWrap(false);
    item_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QString ProgressBarForm::statusText() const
{
    return status_->text();
}

void ProgressBarForm::setStatusText(const std::string& text)
{
    status_->setText(QString::fromStdString(text));
    repaintNow();
}

void ProgressBarForm::setItemText(const std::string& text)
{
    itemText_ = QString::fromStdString(text);
    // The whole path stays at hand where the label has no room for it.
    item_->setText(inTwoLines(itemText_, item_->fontMetrics(), item_->contentsRect().width()));
    item_->setToolTip(itemText_);
    item_->setAccessibleDescription(itemText_);
    repaintNow();
}

void ProgressBarForm::setProgressValue(float value)
{
    bar_->setValue(static_cast<int>(std::lround(value)));
    repaintNow();
}

void ProgressBarForm::repaintNow()
{
    // Whatever runs in here must not reach this again and nest another round of events.
    if (repainting_) {
        return;
    }
    const QScopedValueRollback<bool> guard(repainting_, true);
    QCoreApplication::processEvents();
}

}  // namespace quillset::ui
