// Lets the language manager translate one Qt form and reset its controls to
// the dialog defaults, reaching the controls by their objectName. GUI
// thread. Held by the form it serves (usually a member), so it never
// outlives the form; with a window key it stays registered with the
// language manager for as long as it lives.
#pragma once

#include "common/LCLanguageWindow.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <utility>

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
    // One text of a control from the file's `value`; with none, the text an
    // earlier file replaced in that slot comes back.
    void translateText(QObject* control, const std::string& slot, const std::string& value,
                       const std::function<QString()>& get, const std::function<void(const QString&)>& set);

    QWidget* form_;
    LCLanguage* language_;  // registered with, or none

    // The form's own texts that a language file replaced, by control and
    // slot ("caption " or "hint " and the file's key), with the file's text:
    // a later file without that key gives the form its own text back.
    struct Replaced
    {
        QPointer<QObject> control;
        QString own;
        QString given;
    };
    std::map<std::pair<const QObject*, std::string>, Replaced> replaced_;
};
