// The device property dialog: name, addresses, type and credentials of a device.
// Created once by the program entry and reused; translated under
// "DevicePropWindow" for as long as it lives. GUI thread.
// Its controls arrive with the dialog's own work; until then it is an empty,
// named window.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>

class LCLanguage;

class TFrmDeviceProp final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "DevicePropWindow";

    // `language` null: the process's language manager.
    explicit TFrmDeviceProp(QWidget* parent = nullptr, LCLanguage* language = nullptr);

private:
    LanguageForm languageForm_;
};
