#include "forms/DialogParts.h"

#include "common/LCLanguage.h"

#include "views/Mnemonics.h"
#include "views/OrvIcons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <string>

namespace {

QPushButton* button(QDialog* dialog, const char* name, const char* caption)
{
    auto* made = new QPushButton(QString::fromUtf8(caption), dialog);
    made->setObjectName(name);
    made->setAutoDefault(false);
    // OK, Cancel and Apply come without a letter (and so do a language
    // file's words for them): each gets one beside the dialog's captions.
    if (!QString::fromUtf8(caption).contains(QLatin1Char('&')))
        giveButtonMnemonic(made);
    return made;
}

} // namespace

DialogHeader::DialogHeader(QWidget* dialog)
{
    panel = new QWidget(dialog);
    panel->setObjectName("pnlHeader");
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    auto* layout = new QVBoxLayout(panel);
    what = captionLabel(panel, "lblWhat", "", true);
    info = captionLabel(panel, "lblInfo", "");
    info->setWordWrap(true);
    layout->addWidget(what);
    layout->addWidget(info);
}

DialogButtons::DialogButtons(QDialog* dialog, bool withHelp, bool withApply)
{
    // The platform's button box sets the order of the buttons (Help first,
    // OK before or after Cancel as the desktop has it) and their keys.
    row = new QHBoxLayout;
    box = new QDialogButtonBox(dialog);
    box->setObjectName("bbxButtons");
    row->addWidget(box);
    if (withHelp) {
        help = button(dialog, "btnHelp", "&Help");
        box->addButton(help, QDialogButtonBox::HelpRole);
        // F1 asks for the same help as the button, wherever the focus is.
        auto* f1 = new QShortcut(QKeySequence::HelpContents, dialog);
        QObject::connect(f1, &QShortcut::activated, help, &QPushButton::click);
    }
    ok = button(dialog, "btnOK", "OK");
    cancel = button(dialog, "btnCancel", "Cancel");
    box->addButton(ok, QDialogButtonBox::AcceptRole);
    box->addButton(cancel, QDialogButtonBox::RejectRole);
    if (withApply) {
        apply = button(dialog, "btnApply", "Apply");
        box->addButton(apply, QDialogButtonBox::ApplyRole);
    }
    ok->setDefault(true);
}

void addHelpKey(QDialog* dialog, LCLanguage* language, const char* topic, const char* anchor)
{
    auto* f1 = new QShortcut(QKeySequence::HelpContents, dialog);
    QObject::connect(f1, &QShortcut::activated, dialog, [language, topic = std::string(topic), anchor = std::string(anchor)] {
        (language ? language : LCLanguage::instance())->showHelpTopic(topic, anchor);
    });
}

QLabel* captionLabel(QWidget* parent, const char* name, const char* text, bool bold)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QLabel* fieldCaption(QWidget* parent, const char* name, const char* text, QWidget* field, bool bold)
{
    QLabel* label = captionLabel(parent, name, text, bold);
    tieCaption(label, field);
    return label;
}

void focusFirstField(QWidget* field)
{
    field->setFocus(Qt::OtherFocusReason);
    QWidget* shown = field;
    while (shown->focusProxy() != nullptr)
        shown = shown->focusProxy();
    if (auto* line = qobject_cast<QLineEdit*>(shown))
        line->selectAll();
}

void showReadOnly(QLineEdit* line)
{
    line->setReadOnly(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    line->setPalette(palette);
}

void addToolButtons(QWidget* parent, QBoxLayout* bar, bool checkable, std::initializer_list<ToolButtonSpec> specs)
{
    for (const ToolButtonSpec& spec : specs) {
        auto* button = new QToolButton(parent);
        button->setObjectName(spec.objectName);
        button->setText(spec.text);
        button->setCheckable(checkable);
        // A command button's words take a letter, as a caption does; a
        // page selector's do not, so that the page's own captions keep
        // letters enough.
        if (!checkable)
            giveButtonMnemonic(button);
        bar->addWidget(button);
        *spec.slot = button;
    }
}

void setToolPictures(std::initializer_list<std::pair<QToolButton*, const char*>> buttons, int size,
                     Qt::ToolButtonStyle style)
{
    for (const auto& [button, picture] : buttons) {
        button->setIcon(OrvIcons::icon(picture, size));
        button->setIconSize(QSize(size, size));
        button->setToolButtonStyle(style);
    }
}
