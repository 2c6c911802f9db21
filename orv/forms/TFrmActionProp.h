// The action property dialog: kind, colours, firing rule and parameters of an
// action of one monitor. newAction or editAction prepares a use; on OK
// applyToAction makes the new action (the caller adds it to the monitor) or
// rewrites the edited one in one step under the action's lock, resetting its
// firing state. Each kind's parameters are a table of rows (key, how the page
// shows it, what OK writes) that loading and writing walk in order.
// Created once by the program entry and reused; translated under
// "ActionPropWindow" for as long as it lives. GUI thread.
#pragma once

#include "forms/DialogRows.h"
#include "views/LanguageForm.h"

#include <QDialog>
#include <QIcon>

#include <functional>
#include <map>
#include <string>
#include <vector>

class LCLanguage;
class LCOptions;
class LNAction;
class LNMonitor;
class MacroButton;
class PathEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class ListReader;
class UserPrompts;

class TFrmActionProp final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "ActionPropWindow";

    // `language` null: the process's language manager; `options` null: the
    // process's options (the mail defaults of a new e-mail action).
    explicit TFrmActionProp(QWidget* parent = nullptr, LCLanguage* language = nullptr,
                            LCOptions* options = nullptr);
    ~TFrmActionProp() override;

    // The monitor whose action is made or edited; set before newAction or
    // editAction and before each further applyToAction. Borrowed.
    void setMonitor(LNMonitor* monitor) { monitor_ = monitor; }
    LNMonitor* monitor() const { return monitor_; }
    // Null: the standard prompts (the file and folder choosers, the reason
    // a service list could not be read).
    void setPrompts(UserPrompts* prompts);

    void newAction();
    // `action` belongs to the dialog's monitor.
    void editAction(LNAction* action);
    // Writes the controls into an action: in the new mode a new one of the
    // chosen kind made for the dialog's monitor (the caller adds it), in the
    // edit mode the edited one. Returns it; null when there is no monitor,
    // or no kind is chosen in the new mode.
    LNAction* applyToAction();
    // The edited action, or the one the last applyToAction made.
    LNAction* action() const { return action_; }
    bool isNewMode() const { return newMode_; }

    // What the user's choice of a kind in the list does.
    void chooseKind(int kind);
    std::string makeDefaultActionName() const;
    void refreshBtnOKState();
    // The page shown: 0 common, k the page of kind k.
    int currentPage() const;
    // The toolbar image "Action" shows (kind + 1, 1 without a kind).
    int actionImage() const { return actionImage_; }

    QAction* tiCommon = nullptr;
    QAction* tiAction = nullptr;
    QStackedWidget* pgcAction = nullptr;
    QLabel* lblActionName = nullptr;
    QLineEdit* edtActionName = nullptr;
    QComboBox* cmbActionType = nullptr;
    QAction* tiGreen = nullptr;
    QAction* tiRed = nullptr;
    QAction* tiBlack = nullptr;
    QSpinBox* edtAfter = nullptr;
    QCheckBox* chbRunsRepeatedly = nullptr;
    QCheckBox* chbRunsOnStartup = nullptr;
    QPlainTextEdit* memAlertText = nullptr;
    MacroButton* tbtMacros = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

    // Finds a control by its object name (tests and the kind tables).
    template <class T>
    T* control(const char* name) const { return findChild<T*>(QString::fromLatin1(name)); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate();
    void buildCommon(QWidget* page);
    void buildKindPages();
    QWidget* credentialsGroup(QWidget* page, const char* prefix, ParamRows& params);
    void showPage(int page);
    void tiCommonClick();
    void tiActionClick();
    void cmbActionType1Change(int kind);
    void setAlertText(bool enabled, const QString& text);
    void setActionImage(int image);
    void loadScriptTemplate();
    // VBScript shown only while the action names it, with why it cannot run.
    void showScriptTypes();
    void tiRSRefreshClick();
    void btnHelpClick();
    void btnOKClick();
    // The kind's secrets can be stored; else says why on the kind's page
    // with the focus in the field.
    bool secretsStorable();
    // What every field of the pages OK writes must hold; false after
    // refusing on the field.
    bool fieldsStorable();
    void loadCredentials(int kind, const std::map<std::string, std::string>& params);
    std::string monitorParam(const char* key) const;

    LanguageForm languageForm_;
    LCLanguage* language_;
    LCOptions* options_;
    LNMonitor* monitor_ = nullptr;
    LNAction* action_ = nullptr;
    bool newMode_ = true;
    int actionImage_ = 1;
    std::string defaultAlertText_;
    std::vector<ParamRows> kindRows_;  // by kind code
    std::vector<PathEdit*> pathEdits_;
    std::vector<QIcon> toolbarImages_;  // image k + 1 for kind k
    bool loading_ = false;  // a preparation fills the controls
    UserPrompts* prompts_ = nullptr;
    ListReader* services_ = nullptr;  // made at the first service list read
};
