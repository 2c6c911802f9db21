// What the windows and dialogs show, read from the screen: no caption that
// is cut, no caption that names a Windows facility the program does not use
// here.
#include "forms/TFrmAbout.h"
#include "forms/TFrmDeviceProp.h"
#include "forms/TFrmFindDevice.h"
#include "forms/TFrmGroupProp.h"
#include "forms/TFrmOptions.h"
#include "forms/TFrmUpdate.h"
#include "forms/TFrmWinAuth.h"

#include "support/DialogFixture.h"
#include "qt/ScreenText.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
}

// Every caption a user can read in `window`: its title, labels, buttons,
// actions and hints.
std::vector<std::string> captionsOf(QWidget* window)
{
    std::vector<std::string> texts = {window->windowTitle().toStdString()};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(w))
            texts.push_back(label->text().toStdString());
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts.push_back(button->text().toStdString());
        texts.push_back(w->toolTip().toStdString());
    }
    for (QAction* action : window->findChildren<QAction*>()) {
        texts.push_back(action->text().toStdString());
        texts.push_back(action->toolTip().toStdString());
    }
    return texts;
}

struct Windows : ::testing::Test
{
    DialogFixture fx;
};

// "Run program on Windows startup" registers a desktop autostart entry here;
// the device's credentials are SMB credentials.
TEST_F(Windows, NoCaptionNamesAWindowsFacility)
{
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TFrmOptions>(nullptr, &fx.language));
    windows.push_back(std::make_unique<TFrmWinAuth>(nullptr, &fx.language));
    windows.push_back(std::make_unique<TFrmDeviceProp>(nullptr, &fx.language));
    windows.push_back(std::make_unique<TFrmGroupProp>(nullptr, &fx.language));
    windows.push_back(std::make_unique<TFrmFindDevice>(nullptr, &fx.language));
    for (const auto& window : windows)
        for (const std::string& text : captionsOf(window.get()))
            EXPECT_EQ(text.find("Windows"), std::string::npos) << window->objectName().toStdString() << ": " << text;
    auto* options = static_cast<TFrmOptions*>(windows.front().get());
    EXPECT_NE(options->findChild<QAbstractButton*>("chbAutoStartup")->text().toStdString().find("desktop"),
              std::string::npos);
}

// Each window shown offscreen, page by page: no label, button, group title
// or column header cuts its text.
TEST_F(Windows, EveryWindowShowsItsTextsWhole)
{
    struct Shown
    {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        // The states to show, each set before the check.
        std::vector<std::function<void(QWidget*)>> states;
    };
    const auto same = [](QWidget*) {};
    const std::vector<Shown> windows = {
        {"options",
         [&] {
             auto options = std::make_unique<TFrmOptions>(nullptr, &fx.language);
             options->setOptions(&fx.options);
             options->setPrompts(&fx.prompts);
             return options;
         },
         {[](QWidget* w) { static_cast<TFrmOptions*>(w)->tiGeneral->trigger(); },
          [](QWidget* w) { static_cast<TFrmOptions*>(w)->tiLogging->trigger(); },
          [](QWidget* w) { static_cast<TFrmOptions*>(w)->tiEmail->trigger(); },
          [](QWidget* w) { static_cast<TFrmOptions*>(w)->tiMessangers->trigger(); }}},
        {"credentials", [&] { return std::make_unique<TFrmWinAuth>(nullptr, &fx.language); }, {same}},
        {"device", [&] { return std::make_unique<TFrmDeviceProp>(nullptr, &fx.language); }, {same}},
        {"group", [&] { return std::make_unique<TFrmGroupProp>(nullptr, &fx.language); }, {same}},
        {"find", [&] { return std::make_unique<TFrmFindDevice>(nullptr, &fx.language); }, {same}},
    };
    for (const Shown& shown : windows) {
        SCOPED_TRACE(shown.name);
        std::unique_ptr<QWidget> window = shown.make();
        window->show();
        for (const auto& state : shown.states) {
            state(window.get());
            settle();
            const std::vector<std::string> cut = ScreenText::cutTexts(window.get());
            EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
        }
        window->hide();
    }
}

} // namespace
