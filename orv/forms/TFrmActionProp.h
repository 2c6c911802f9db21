// The action property dialog: kind, colours, firing rule and parameters of an action.
// Created once by the program entry and reused; translated under
// "ActionPropWindow" for as long as it lives. GUI thread.
// An empty window with its object name and translation section: the
// program makes and translates its windows in a fixed order.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>

class LCLanguage;

class TFrmActionProp final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "ActionPropWindow";

    // `language` null: the process's language manager.
    explicit TFrmActionProp(QWidget* parent = nullptr, LCLanguage* language = nullptr);

private:
    LanguageForm languageForm_;
};
