#include "progress_bar_form.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScopedValueRollback>

#include <cmath>

#include "twips.h"

namespace quillset::ui {
namespace {

// Lets a long path wrap after each separator instead of running out of its box.
QString wrappable(const QString& path)
{
    QString out = path;
    out.replace('/', QStringLiteral("/\u200b"));
    out.replace('\\', QStringLiteral("\\\u200b"));
    return out;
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
    item_->setWordWrap(true);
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
    item_->setText(wrappable(itemText_));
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
