#include "forms/TFrmGroupProp.h"

#include "app/OrvStrings.h"
#include "common/LCLanguage.h"
#include "forms/DialogHeader.h"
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
    DialogHeader header(this);
    lblWhat = header.what;
    lblInfo = header.info;
    layout->addWidget(header.panel);

    auto* lblGroupName = new QLabel("Name:", this);
    lblGroupName->setObjectName("lblGroupName");
    QFont bold = lblGroupName->font();
    bold.setBold(true);
    lblGroupName->setFont(bold);
    edtGroupName = new QLineEdit(this);
    edtGroupName->setObjectName("edtGroupName");
    auto* lblGroupDescr = new QLabel("Description:", this);
    lblGroupDescr->setObjectName("lblGroupDescr");
    edtGroupDescr = new QLineEdit(this);
    edtGroupDescr->setObjectName("edtGroupDescr");
    layout->addWidget(lblGroupName);
    layout->addWidget(edtGroupName);
    layout->addWidget(lblGroupDescr);
    layout->addWidget(edtGroupDescr);

    auto* buttons = new QHBoxLayout;
    btnHelp = new QPushButton("&Help", this);
    btnHelp->setObjectName("btnHelp");
    btnHelp->setAutoDefault(false);
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(edtGroupName, &QLineEdit::textChanged, this, &TFrmGroupProp::edtGroupNameChange);
    connect(edtGroupDescr, &QLineEdit::textChanged, this, [this] { modified_ = true; });
    connect(btnOK, &QPushButton::clicked, this, &TFrmGroupProp::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { language_->showHelpTopic("tree", "anchor1"); });
}

LNGroup* TFrmGroupProp::newGroup(int id, LNGroup* /*parent*/)
{
    language_->applyDefaults(languageForm_, "GP");
    group_ = new LNGroup(id, "");
    lblWhat->setText(QString::fromStdString(language_->getText("GroupPropWhatNew")));
    lblInfo->setText(QString::fromStdString(language_->getText("GroupPropInfoNew")));
    setResult(0);
    return group_;
}

void TFrmGroupProp::editGroup(LNGroup* group)
{
    group_ = group;
    edtGroupName->setText(QString::fromStdString(group->name()));
    edtGroupDescr->setText(QString::fromStdString(group->description()));
    lblWhat->setText(QString::fromStdString(language_->getText("GroupPropWhatView")));
    lblInfo->setText(QString::fromStdString(language_->getText("GroupPropInfoView")));
    setResult(0);
}

void TFrmGroupProp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    modified_ = false;
}

void TFrmGroupProp::edtGroupNameChange()
{
    btnOK->setEnabled(!edtGroupName->text().isEmpty());
    modified_ = true;
}

void TFrmGroupProp::btnOKClick()
{
    const std::string name = edtGroupName->text().toStdString();
    // Keeping the group's own name is fine; any other name in use is not.
    if (treeInterface_ && treeInterface_->isGroupNameUsed(name) && name != group_->name()) {
        UserPrompts& prompts = prompts_ ? *prompts_ : UserPrompts::standard();
        prompts.showMessage(this, UserPrompts::Icon::Warning, OrvStrings::kProductName,
                            language_->getText("GroupPropEnterUniqueName"));
        return;
    }
    group_->setName(name);
    group_->setDescription(edtGroupDescr->text().toStdString());
    modified_ = true;
    accept();
}
