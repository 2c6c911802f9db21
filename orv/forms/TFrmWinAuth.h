// The credentials dialog: a device's default Windows user name and
// password, and whether the device's remote-check monitors take them too.
// The device dialog fills the two edits, shows it modally and reads the
// edits and the reset box after OK. Created once by the program entry and
// reused; translated under "WinAuthWindow" for as long as it lives. GUI thread.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>

class LCLanguage;
class QCheckBox;
class QLineEdit;
class QPushButton;

class TFrmWinAuth final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "WinAuthWindow";

    // `language` null: the process's language manager.
    explicit TFrmWinAuth(QWidget* parent = nullptr, LCLanguage* language = nullptr);

    // OK is refused only for a password without a user name.
    void refreshBtnOKState();
    // Accepts unless the password is too long to be stored, which it says.
    void btnOKClick();

    QLineEdit* edtUser = nullptr;
    QLineEdit* edtPasswd = nullptr;
    QCheckBox* chbReset = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    LanguageForm languageForm_;
};
