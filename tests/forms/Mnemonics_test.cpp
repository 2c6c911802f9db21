// Mnemonics as a keyboard user meets them: every entry of the main window's
// menu bar and menus and every row caption of the property dialogs has one,
// no two entries of one menu or captions shown together share a letter,
// and Alt with a caption's letter takes the focus to its field.
#include "forms/TFrmActionProp.h"
#include "forms/TFrmMonitorProp.h"

#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "support/DialogFixture.h"
#include "support/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

bool waitForMnemonicState(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The letter a text underlines (lower case), read as Qt reads it: "&&" is an
// ampersand; null without one.
QChar underlinedLetter(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;
    }
    return {};
}

// What is wrong with the mnemonics of these named texts: one without, or
// a letter two of them share.
std::vector<std::string> mnemonicFaults(const std::vector<std::pair<std::string, QString>>& entries)
{
    std::vector<std::string> faults;
    std::map<QChar, std::string> holders;
    for (const auto& [name, text] : entries) {
        const QChar letter = underlinedLetter(text);
        if (letter.isNull()) {
            faults.push_back("none: " + name + " \"" + text.toStdString() + "\"");
            continue;
        }
        auto [held, added] = holders.emplace(letter, name);
        if (!added)
            faults.push_back("shared '" + QString(letter).toStdString() + "': " + held->second + ", " + name);
    }
    return faults;
}

std::vector<std::pair<std::string, QString>> entriesShownIn(const QList<QAction*>& actions)
{
    std::vector<std::pair<std::string, QString>> entries;
    for (QAction* action : actions)
        if (action->isVisible() && !action->isSeparator() && !action->text().isEmpty())
            entries.emplace_back(action->objectName().toStdString(), action->text());
    return entries;
}

// The row captions shown in the window (labels with a field), and the
// letters its shown buttons underline.
std::vector<std::pair<std::string, QString>> captionsShownIn(QWidget* window)
{
    std::vector<std::pair<std::string, QString>> captions;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && label->buddy() && !label->text().isEmpty())
            captions.emplace_back(label->objectName().toStdString(), label->text());
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && !underlinedLetter(button->text()).isNull())
            captions.emplace_back(button->objectName().toStdString(), button->text());
    return captions;
}

void expectCaptionMnemonics(QWidget* window)
{
    QApplication::processEvents();
    const std::vector<std::string> faults = mnemonicFaults(captionsShownIn(window));
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// Opens each menu of the bar with Alt and its letter, as a user does.
TEST(MenuMnemonics, EveryMenuOpensByItsLetterAndEachEntryHasItsOwn)
{
    MainWindowFixture f;
    f.make();
    // A monitor selected, so the Network and Monitor menus are enabled.
    LNGroup* group = f.addGroup("lab");
    LNDevice* host = f.addDevice(group, "host");
    f.addMonitor(host, "web");
    f.rebuild();
    f.selectNode(host->id());
    f.selectRows({0});
    f.window().show();
    f.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window()));
    QMenuBar* bar = f.window().menuBar();
    const auto titles = entriesShownIn(bar->actions());
    ASSERT_FALSE(titles.empty());
    EXPECT_TRUE(mnemonicFaults(titles).empty()) << ::testing::PrintToString(mnemonicFaults(titles));
    for (QAction* title : bar->actions()) {
        if (!title->isVisible() || !title->menu() || underlinedLetter(title->text()).isNull())
            continue;
        SCOPED_TRACE(title->menu()->objectName().toStdString());
        ASSERT_TRUE(title->isEnabled());
        const QChar letter = underlinedLetter(title->text()).toUpper();
        QTest::keyClick(f.window().windowHandle(), static_cast<Qt::Key>(letter.unicode()), Qt::AltModifier);
        ASSERT_TRUE(waitForMnemonicState([&] { return QApplication::activePopupWidget() == title->menu(); }));
        const auto entries = entriesShownIn(title->menu()->actions());
        EXPECT_TRUE(mnemonicFaults(entries).empty()) << ::testing::PrintToString(mnemonicFaults(entries));
        title->menu()->close();
        ASSERT_TRUE(waitForMnemonicState([] { return QApplication::activePopupWidget() == nullptr; }));
    }
}

struct CaptionMnemonics : ::testing::Test
{
    DialogFixture fx;
    LNDevice device{1, nullptr, "host", "127.0.0.1"};
};

TEST_F(CaptionMnemonics, MonitorDialogOnEveryPageOfEveryKind)
{
    TFrmMonitorProp dialog(nullptr, &fx.language);
    dialog.setPrompts(&fx.prompts);
    std::unique_ptr<LNMonitor> made = dialog.newMonitor(&device);
    dialog.show();
    for (QToolButton* page : {dialog.tiCommon, dialog.tiActions}) {
        SCOPED_TRACE(page->objectName().toStdString());
        page->click();
        expectCaptionMnemonics(&dialog);
    }
    for (int row = 1; row < TFrmMonitorProp::kKindRows; ++row) {
        SCOPED_TRACE("kind " + std::to_string(row));
        dialog.pickKindRow(row);
        dialog.tiProbe->click();
        expectCaptionMnemonics(&dialog);
        if (dialog.tiAuth->isVisible() && dialog.tiAuth->isEnabled()) {
            dialog.tiAuth->click();
            expectCaptionMnemonics(&dialog);
        }
    }
}

TEST_F(CaptionMnemonics, ActionDialogForEveryKind)
{
    LNMonitor monitor(2, &device, "web", MonitorHttp, 60);
    TFrmActionProp dialog(nullptr, &fx.language);
    dialog.setMonitor(&monitor);
    dialog.setPrompts(&fx.prompts);
    dialog.newAction();
    dialog.show();
    dialog.tiCommon->trigger();
    expectCaptionMnemonics(&dialog);
    for (int kind = 1; kind <= 11; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        dialog.chooseKind(kind);
        dialog.tiAction->trigger();
        expectCaptionMnemonics(&dialog);
    }
}

// A language file's captions: one without a mnemonic gets one, one with its
// own keeps it, and the next language brings the form's own text back.
TEST_F(CaptionMnemonics, TranslatedCaptionsGetOneAndKeepTheirOwn)
{
    TFrmMonitorProp dialog(nullptr, &fx.language);
    dialog.setPrompts(&fx.prompts);
    std::unique_ptr<LNMonitor> made = dialog.newMonitor(&device);
    dialog.show();
    dialog.tiCommon->click();
    std::ofstream(fx.file("languages/testish.ini"))
        << "[Translation]\nName=testish\n[MonitorPropWindow.Captions]\nlblMonitorName=Nom:\n"
           "lblDescription=&Beschreibung:\n";
    fx.language.loadLanguage("testish");
    auto* name = dialog.findChild<QLabel*>("lblMonitorName");
    auto* description = dialog.findChild<QLabel*>("lblDescription");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->text(), "&Beschreibung:");
    EXPECT_EQ(name->text().remove(QLatin1Char('&')), "Nom:");
    expectCaptionMnemonics(&dialog);
    fx.language.loadLanguage("english");
    EXPECT_EQ(name->text().remove(QLatin1Char('&')), "Name:");
    EXPECT_EQ(description->text().remove(QLatin1Char('&')), "Description:");
    expectCaptionMnemonics(&dialog);
}

// Inside the dialog's own loop: Alt and each shown caption's letter puts
// the focus in that caption's field.
TEST_F(CaptionMnemonics, AltAndTheLetterTakeTheFocusToTheField)
{
    TFrmMonitorProp dialog(nullptr, &fx.language);
    dialog.setPrompts(&fx.prompts);
    std::unique_ptr<LNMonitor> made = dialog.newMonitor(&device);
    dialog.pickKindRow(1);
    std::vector<std::string> reached;
    std::vector<std::string> missed;
    QTimer drive;
    drive.setInterval(10);
    QObject::connect(&drive, &QTimer::timeout, &dialog, [&] {
        if (QApplication::activeModalWidget() != &dialog || !dialog.isActiveWindow())
            return;
        drive.stop();
        dialog.tiProbe->click();
        QApplication::processEvents();
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->isVisible() || !label->buddy() || !label->buddy()->isEnabled())
                continue;
            const QChar letter = underlinedLetter(label->text()).toUpper();
            if (letter.isNull()) {
                missed.push_back(label->objectName().toStdString());
                continue;
            }
            QTest::keyClick(dialog.windowHandle(), static_cast<Qt::Key>(letter.unicode()), Qt::AltModifier);
            QWidget* field = label->buddy();
            if (field->focusProxy())
                field = field->focusProxy();
            if (QApplication::focusWidget() == field || field->isAncestorOf(QApplication::focusWidget()))
                reached.push_back(label->objectName().toStdString());
            else
                missed.push_back(label->objectName().toStdString());
        }
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
    });
    drive.start();
    dialog.exec();
    EXPECT_FALSE(reached.empty());
    EXPECT_TRUE(missed.empty()) << ::testing::PrintToString(missed);
}

} // namespace
