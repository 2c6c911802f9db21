// The options dialog: every setting of "config.ini" the user may change.
// Created once by the program entry and reused; translated under
// "OptionsWindow" for as long as it lives. GUI thread.
// An empty window with its object name and translation section: the
// program makes and translates its windows in a fixed order.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>

class LCLanguage;

class TFrmOptions final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "OptionsWindow";

    // `language` null: the process's language manager.
    explicit TFrmOptions(QWidget* parent = nullptr, LCLanguage* language = nullptr);

private:
    LanguageForm languageForm_;
};
