// The About window: product, version and the links to the home page, help
// and support; a click on the picture closes it. Created once by the
// program entry and reused; translated under "AboutWindow" for as long as
// it lives. GUI thread.
#pragma once

#include "views/LanguageForm.h"

#include <QDialog>

class LCLanguage;
class QLabel;
class UserPrompts;

class TFrmAbout final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "AboutWindow";
    static constexpr const char* kVersionText = "1.1.3 (build 1550)";

    // `language` null: the process's language manager.
    explicit TFrmAbout(QWidget* parent = nullptr, LCLanguage* language = nullptr);

    // The boxes it shows; null: Qt's own.
    void setPrompts(UserPrompts* prompts) { prompts_ = prompts; }

    void lblProductClick();
    void lblHelpClick();
    void lblSupportClick();

    QLabel* imgAbout = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblVersionNum = nullptr;
    QLabel* lblProduct = nullptr;
    QLabel* lblHelp = nullptr;
    QLabel* lblSupport = nullptr;
    QLabel* lblFooter1 = nullptr;
    QLabel* lblFooter2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // Clicks on the picture and the link labels.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* link(const char* name, const char* caption);
    UserPrompts& prompts() const;

    LanguageForm languageForm_;
    LCLanguage* language_;
    UserPrompts* prompts_ = nullptr;
};
