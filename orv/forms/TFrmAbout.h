// The About window: product, version and the links to the home page, help and support.
// Created once by the program entry and reused; translated under
// "AboutWindow" for as long as it lives. GUI thread.
// An empty window with its object name and translation section: the
// program makes and translates its windows in a fixed order.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>

class LCLanguage;

class TFrmAbout final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "AboutWindow";

    // `language` null: the process's language manager.
    explicit TFrmAbout(QWidget* parent = nullptr, LCLanguage* language = nullptr);

private:
    LanguageForm languageForm_;
};
