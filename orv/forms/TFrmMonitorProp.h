// The monitor property dialog: kind, interval, parameters and actions of a monitor.
// Created once by the program entry and reused; translated under
// "MonitorPropWindow" for as long as it lives. GUI thread.
// An empty window with its object name and translation section: the
// program makes and translates its windows in a fixed order.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>

class LCLanguage;

class TFrmMonitorProp final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "MonitorPropWindow";

    // `language` null: the process's language manager.
    explicit TFrmMonitorProp(QWidget* parent = nullptr, LCLanguage* language = nullptr);

private:
    LanguageForm languageForm_;
};
