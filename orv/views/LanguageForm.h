// Lets the language manager translate one Qt form and reset its controls to
// the dialog defaults, reaching the controls by their objectName. GUI
// thread. Held by the form it serves (usually a member), so it never
// outlives the form; with a window key it stays registered with the
// language manager for as long as it lives.
#pragma once

#include "common/LCLanguageWindow.h"

#include <string>

class LCLanguage;
class QObject;
class QWidget;

class LanguageForm final : public LCLanguageWindow
{
public:
    // Without a window key (or manager) nothing is registered: for a window
    // translated once, such as a new discovery wizard.
    explicit LanguageForm(QWidget* form, const std::string& windowKey = std::string(),
                          LCLanguage* language = nullptr);
    ~LanguageForm() override;
    LanguageForm(const LanguageForm&) = delete;
    LanguageForm& operator=(const LanguageForm&) = delete;

    void applyCaptions(const LCLanguageFile& file, const std::string& section) override;
    void applyHints(const LCLanguageFile& file, const std::string& section) override;
    void applyDefaults(const LCDialogDefaults& defaults, const std::string& prefix) override;

    QWidget* form() const { return form_; }

private:
    void applyCaption(QObject* control, const std::string& name, const LCLanguageFile& file,
                      const std::string& section);

    QWidget* form_;
    LCLanguage* language_;  // registered with, or none
};
