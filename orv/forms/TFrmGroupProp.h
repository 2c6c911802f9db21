// The group property dialog: name and description of a new or existing
// group, edited in place. The tree operations set the tree facade, prepare
// it with newGroup or editGroup, show it modally and act on its result.
// Created once by the program entry and reused; translated under
// "GroupPropWindow" for as long as it lives. GUI thread.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>

#include <memory>
#include <string>

class LCLanguage;
class LNGroup;
class LNTreeInterface;
class QLabel;
class QLineEdit;
class QPushButton;
class UserPrompts;

class TFrmGroupProp final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "GroupPropWindow";

    // `language` null: the process's language manager.
    explicit TFrmGroupProp(QWidget* parent = nullptr, LCLanguage* language = nullptr);

    // Used for the unique-name check; set before each preparation.
    void setTreeInterface(LNTreeInterface* treeInterface) { treeInterface_ = treeInterface; }
    // Null: the standard prompts.
    void setPrompts(UserPrompts* prompts) { prompts_ = prompts; }

    // Makes a new group (id as given, empty name) and prepares for it. The
    // group belongs to the caller from then on: inserted into the tree after
    // OK, deleted otherwise. The parent is not used.
    std::unique_ptr<LNGroup> newGroup(int id, LNGroup* parent);
    // Prepares for a group of the tree.
    void editGroup(LNGroup* group);
    // The group of the last preparation.
    LNGroup* group() const { return group_; }

    bool isModified() const { return modified_; }

    QLabel* lblWhat = nullptr;
    QLabel* lblInfo = nullptr;
    QLineEdit* edtGroupName = nullptr;
    QLineEdit* edtGroupDescr = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void edtGroupNameChange();
    void btnOKClick();
    // Says why OK refuses and puts the focus in the field at fault.
    void refuseField(QWidget* field, const std::string& text);

    LanguageForm languageForm_;
    LCLanguage* language_;
    LNTreeInterface* treeInterface_ = nullptr;
    UserPrompts* prompts_ = nullptr;
    LNGroup* group_ = nullptr;
    bool modified_ = false;
};
