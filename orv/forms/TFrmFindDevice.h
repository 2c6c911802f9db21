// The find dialog: the text the main window's search looks for.
// Created once by the program entry and reused; translated under
// "FindDeviceWindow" for as long as it lives. GUI thread.
// An empty window with its object name and translation section: the
// program makes and translates its windows in a fixed order.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>

class LCLanguage;

class TFrmFindDevice final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "FindDeviceWindow";

    // `language` null: the process's language manager.
    explicit TFrmFindDevice(QWidget* parent = nullptr, LCLanguage* language = nullptr);

private:
    LanguageForm languageForm_;
};
