// SPDX-License-Identifier: Apache-2.0
#include "info_forms.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "platform/system_info.h"
#include "ui/app_icon.h"
#include "ui/message_box.h"
#include "ui/screen_placement.h"
#include "ui/twips.h"

namespace quillset::ui {
namespace {

const QString kDisclaimer = QString();

const QString kDescription = QStringLiteral(
    "This utility will print a list of Orvanta drawing documents.  Files can be added to the "
    "list by double-clicking in the file list or by using one of the \"Add\" buttons.  Each file "
    "will be loaded in the current session of Orvanta, if one is found, or loaded into a "
    "background Orvanta session if an existing session is not running.  Printer choice and "
    "print scale can be chosen based on size of the sheet being printed. Multi-sheet drawings "
    "with varying sheet size are fully supported.   These values will be saved to the registry "
    "and retrieved for the next program run.   Currently supports A-E size sheets but can be "
    "expanded as outlined in Quillset.");

// A solid rectangle of one colour, used to draw the etched rule lines. It ignores the mouse, so
// clicks reach whatever lies beneath it.
class LineShape : public QWidget {
public:
    LineShape(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // Fills the whole widget, so the line's thickness and length are set only by its geometry.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

}  // namespace

// Has no parent, so each form is its own top-level tool window with a title and close button only,
// at a fixed size converted from twips.
InfoForm::InfoForm(const QString& objectName, const QString& caption, const QSize& clientTwips)
    : QDialog(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    // Modeless, so the main window stays usable while About or Help is open.
    setModal(false);
    setFixedSize(twipsSize(clientTwips.width(), clientTwips.height()));
    // The client area's corner at its designed place on the screen, or as near as it allows.
    placeWindow(*this, QPoint(twips(2340), twips(1935)));
    // Text is black whatever the desktop theme; the labels inherit this palette.
    QPalette black = palette();
    black.setColor(QPalette::WindowText, Qt::black);
    setPalette(black);
}

// Plain text format shows quotes and other characters literally. The text wraps within the
// geometry the caller gives in pixels, and it starts at the top left.
QLabel* InfoForm::addLabel(const char* name, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

// The white line is made first and the grey one second, so the grey one sits on top where they
// overlap. In About both start at 2880 twips, the grey line is 1 pixel high and the white one 2,
// so a white pixel shows under the grey one.
void InfoForm::addRule(const QRect& grey, const QRect& white)
{
    auto* lower = new LineShape(Qt::white, this);
    lower->setObjectName(QStringLiteral("Line1_0"));
    lower->setGeometry(white);
    auto* upper = new LineShape(QColor(128, 128, 128), this);
    upper->setObjectName(QStringLiteral("Line1_1"));
    upper->setGeometry(grey);
}

// Both forms share the icon and OK button in the same places; only the disclaimer label's place
// differs between them.
void InfoForm::addIconAndOk(const QRect& disclaimer)
{
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("picIcon"));
    icon_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    icon_->setPixmap(quillsetIcon());
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setGeometry(twipsRect(240, 240, 540, 540));
    // The icon takes focus, so it joins the tab chain after OK; the accessible name describes it
    // to screen readers.
    icon_->setFocusPolicy(Qt::StrongFocus);
    icon_->setAccessibleName(QStringLiteral("Quillset icon"));

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("cmdOK"));
    ok_->setGeometry(twipsRect(4245, 2985, 1260, 345));
    // Being the default button, OK also answers Enter.
    ok_->setDefault(true);
    // Esc rejects the dialog, which closes it like OK does.
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    addLabel("lblDisclaimer", kDisclaimer, disclaimer);
}

AboutForm::AboutForm(Services services)
    : InfoForm(QStringLiteral("frmAbout"), QStringLiteral("About Quillset"), QSize(5730, 3990)),
      services_(services)
{
    addIconAndOk(twipsRect(255, 2985, 3870, 825));
    addLabel("lblTitle", QStringLiteral("Quillset 1.0"), twipsRect(1050, 240, 3885, 240));
    addLabel("lblDescription", kDescription, twipsRect(1050, 525, 4485, 2250));
    // Each edge is converted to pixels on its own and then subtracted, so the line ends where the
    // converted right coordinate falls. Converting the twip width in one step could round to a
    // different pixel.
    addRule(QRect(twips(120), twips(2880), twips(5684) - twips(120), 1),
            QRect(twips(105), twips(2880), twips(5654) - twips(105), 2));

    sysInfo_ = new QPushButton(QStringLiteral("&System Info..."), this);
    sysInfo_->setObjectName(QStringLiteral("cmdSysInfo"));
    sysInfo_->setGeometry(twipsRect(4260, 3435, 1245, 345));
    connect(sysInfo_, &QPushButton::clicked, this, &AboutForm::cmdSysInfo_Click);

    // Tab goes from OK to the icon and then to System Info; OK starts with the focus.
    QWidget::setTabOrder(ok_, icon_);
    QWidget::setTabOrder(icon_, sysInfo_);
    ok_->setFocus();
}

void AboutForm::cmdSysInfo_Click()
{
    // The returned text is what to tell the user; an empty result means there is nothing to say,
    // and no message box opens.
    const std::string message =
        platform::StartSysInfo(services_.registry, services_.files, services_.processes);
    if (!message.empty()) {
        services_.messages.show(QString::fromStdString(message));
    }
}

// Needs no services: Help has no System Info button, so its tab chain is just OK and the icon.
HelpForm::HelpForm()
    : InfoForm(QStringLiteral("frmHelp"), QStringLiteral("Quillset Help"), QSize(5730, 3930))
{
    addIconAndOk(twipsRect(120, 3000, 3870, 825));
    addLabel("lblDescription",
             QStringLiteral("1. Use the Explorer interface to locate Orvanta Drawing files "
                            "(*.orvdrw, *.drw) for printing."),
             twipsRect(960, 120, 4365, 450));
    addLabel("Label1",
             QStringLiteral("2. Add files to the print list by double-clicking the file, or by "
                            "selecting the file(s) and choosing \"Add Selected\".  To add all "
                            "files from the current directory, choose the \"Add All\" button."),
             twipsRect(960, 600, 4245, 810));
    addLabel("Label2",
             QStringLiteral("3. Once you have chosen all the files to be printed, select the "
                            "\"Submit Batch\" button.  All files that appear in the \"Files to be "
                            "Printed\" list will be loaded and printed."),
             twipsRect(960, 1440, 4245, 645));
    addLabel("Label3",
             QStringLiteral("4. If specific printer settings have not been made on the Advanced "
                            "Page, then values from your last program run will be used. These "
                            "values are stored and read from the registry."),
             twipsRect(960, 2160, 4245, 645));
    addRule(QRect(twips(90), twips(2805), twips(5654) - twips(90), 1),
            QRect(twips(105), twips(2820), twips(5654) - twips(105), 2));

    QWidget::setTabOrder(ok_, icon_);
    ok_->setFocus();
}

}  // namespace quillset::ui
