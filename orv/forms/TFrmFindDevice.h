// The find dialog: the text the main window's search looks for. It searches
// nothing itself: after OK the main window reads edtDevice. Created once by
// the program entry and reused; translated under "FindDeviceWindow" for as
// long as it lives. GUI thread.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>

class LCLanguage;
class QLineEdit;
class QPushButton;

class TFrmFindDevice final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "FindDeviceWindow";

    // `language` null: the process's language manager.
    explicit TFrmFindDevice(QWidget* parent = nullptr, LCLanguage* language = nullptr);

    QString searchText() const;

    QLineEdit* edtDevice = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    // Every showing starts empty, whatever was searched before.
    void showEvent(QShowEvent* event) override;

private:
    LanguageForm languageForm_;
};
