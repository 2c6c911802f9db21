#include "forms/DialogParts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPushButton* button(QDialog* dialog, const char* name, const char* caption)
{
    auto* made = new QPushButton(QString::fromUtf8(caption), dialog);
    made->setObjectName(name);
    made->setAutoDefault(false);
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
    row = new QHBoxLayout;
    if (withHelp) {
        help = button(dialog, "btnHelp", "&Help");
        row->addWidget(help);
        // F1 asks for the same help as the button, wherever the focus is.
        auto* f1 = new QShortcut(QKeySequence::HelpContents, dialog);
        QObject::connect(f1, &QShortcut::activated, help, &QPushButton::click);
    }
    row->addStretch();
    ok = button(dialog, "btnOK", "OK");
    ok->setDefault(true);
    cancel = button(dialog, "btnCancel", "Cancel");
    row->addWidget(ok);
    row->addWidget(cancel);
    if (withApply) {
        apply = button(dialog, "btnApply", "Apply");
        row->addWidget(apply);
    }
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

void addToolButtons(QWidget* parent, QBoxLayout* bar, bool checkable, std::initializer_list<ToolButtonSpec> specs)
{
    for (const ToolButtonSpec& spec : specs) {
        auto* button = new QToolButton(parent);
        button->setObjectName(spec.objectName);
        button->setText(spec.text);
        button->setCheckable(checkable);
        bar->addWidget(button);
        *spec.slot = button;
    }
}
