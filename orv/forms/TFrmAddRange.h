// The add-range dialog of the discovery wizard: first and last address of a range.
// Created once by the program entry and reused; translated under
// "AddRangeWindow" for as long as it lives. GUI thread.
// An empty window with its object name and translation section: the
// program makes and translates its windows in a fixed order.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>

class LCLanguage;

class TFrmAddRange final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "AddRangeWindow";

    // `language` null: the process's language manager.
    explicit TFrmAddRange(QWidget* parent = nullptr, LCLanguage* language = nullptr);

private:
    LanguageForm languageForm_;
};
