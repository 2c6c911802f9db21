// The device property dialog: name, addresses, type and credentials of a device.
// Created once by the program entry and reused; translated under
// "DevicePropWindow" for as long as it lives. GUI thread.
// An empty window with its object name and translation section: the
// program makes and translates its windows in a fixed order.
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
