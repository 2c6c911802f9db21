#include "forms/TFrmGroupProp.h"

#include "views/OrvStrings.h"
#include "common/LCLanguage.h"
#include "forms/DialogParts.h"
#include "forms/DialogRows.h"
#include "forms/FieldRules.h"
#include "forms/UserPrompts.h"
#include "model/LNGroup.h"
#include "model/LNTreeInterface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmGroupProp::TFrmGroupProp(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance()),
      language_(language ? language : LCLanguage::instance())
{
    setObjectName("FrmGroupProp");
    setWindowTitle("Group");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    // A fixed border: the dialog is always as tall as what it shows, so an
    // earlier showing's height or one a window system offers leaves no
    // strip below the buttons.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    DialogHeader header(this);
    lblWhat = header.what;
    lblInfo = header.info;
    layout->addWidget(header.panel);

    edtGroupName = new QLineEdit(this);
    edtGroupName->setObjectName("edtGroupName");
    edtGroupDescr = new QLineEdit(this);
    edtGroupDescr->setObjectName("edtGroupDescr");
    layout->addWidget(fieldCaption(this, "lblGroupName", "Name:", edtGroupName, true));
    layout->addWidget(edtGroupName);
    layout->addWidget(fieldCaption(this, "lblGroupDescr", "Description:", edtGroupDescr));
    layout->addWidget(edtGroupDescr);

    DialogButtons buttons(this, true);
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    btnHelp = buttons.help;
    layout->addLayout(buttons.row);

    connect(edtGroupName, &QLineEdit::textChanged, this, &TFrmGroupProp::edtGroupNameChange);
    connect(edtGroupDescr, &QLineEdit::textChanged, this, [this] { modified_ = true; });
    connect(btnOK, &QPushButton::clicked, this, &TFrmGroupProp::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { language_->showHelpTopic("tree", "anchor1"); });
    storeBare(edtGroupName);
    // A drop brings text as a copy, never taking it from its source.
    takeDropsAsCopies(this);
    // No field cuts a long stored text.
    holdWholeTexts(this);
}

std::unique_ptr<LNGroup> TFrmGroupProp::newGroup(int id, LNGroup* /*parent*/)
{
    language_->applyDefaults(languageForm_, "GP");
    auto group = std::make_unique<LNGroup>(id, "");
    group_ = group.get();
    lblWhat->setText(QString::fromStdString(language_->getText("GroupPropWhatNew")));
    lblInfo->setText(QString::fromStdString(language_->getText("GroupPropInfoNew")));
    setResult(0);
    return group;
}

void TFrmGroupProp::editGroup(LNGroup* group)
{
    group_ = group;
    edtGroupName->setText(QString::fromStdString(group->name()));
    edtGroupDescr->setText(QString::fromStdString(group->description()));
    widenToText(edtGroupName);
    widenToText(edtGroupDescr);
    lblWhat->setText(QString::fromStdString(language_->getText("GroupPropWhatView")));
    lblInfo->setText(QString::fromStdString(language_->getText("GroupPropInfoView")));
    setResult(0);
}

void TFrmGroupProp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    modified_ = false;
    focusFirstField(edtGroupName);
}

void TFrmGroupProp::edtGroupNameChange()
{
    // A name of blanks names nothing.
    btnOK->setEnabled(!bareName(edtGroupName->text()).isEmpty());
    modified_ = true;
}

void TFrmGroupProp::refuseField(QWidget* field, const std::string& text)
{
    // The field is what must change: a space typed next must not press OK
    // again.
    refuseOnField(this, prompts_, field, text);
}

void TFrmGroupProp::btnOKClick()
{
    if (!takeFieldsAndName(this, prompts_, edtGroupName, "Please enter the name of the group."))
        return;
    const std::string name = edtGroupName->text().toStdString();
    // Keeping the group's own name is fine; any other name in use is not.
    if (treeInterface_ && treeInterface_->isGroupNameUsed(name) && name != group_->name()) {
        refuseField(edtGroupName, language_->getText("GroupPropEnterUniqueName"));
        return;
    }
    group_->setName(name);
    group_->setDescription(edtGroupDescr->text().toStdString());
    modified_ = true;
    accept();
}
