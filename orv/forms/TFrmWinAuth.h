// The credentials dialog: a device's default Windows user name and password.
// Created once by the program entry and reused; translated under
// "WinAuthWindow" for as long as it lives. GUI thread.
// An empty window with its object name and translation section: the
// program makes and translates its windows in a fixed order.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>

class LCLanguage;

class TFrmWinAuth final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "WinAuthWindow";

    // `language` null: the process's language manager.
    explicit TFrmWinAuth(QWidget* parent = nullptr, LCLanguage* language = nullptr);

private:
    LanguageForm languageForm_;
};
