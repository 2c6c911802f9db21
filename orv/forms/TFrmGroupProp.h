// The group property dialog: name and description of a new or existing group.
// Created once by the program entry and reused; translated under
// "GroupPropWindow" for as long as it lives. GUI thread.
// An empty window with its object name and translation section: the
// program makes and translates its windows in a fixed order.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>

class LCLanguage;

class TFrmGroupProp final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "GroupPropWindow";

    // `language` null: the process's language manager.
    explicit TFrmGroupProp(QWidget* parent = nullptr, LCLanguage* language = nullptr);

private:
    LanguageForm languageForm_;
};
