// The update window: checks for a newer version, downloads and installs it.
// Created once by the program entry and reused; translated under
// "UpdateWindow" for as long as it lives. GUI thread.
// An empty window with its object name and translation section: the
// program makes and translates its windows in a fixed order.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>

class LCLanguage;

class TFrmUpdate final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "UpdateWindow";

    // `language` null: the process's language manager.
    explicit TFrmUpdate(QWidget* parent = nullptr, LCLanguage* language = nullptr);

private:
    LanguageForm languageForm_;
};
