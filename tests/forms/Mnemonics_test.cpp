// Mnemonics as a keyboard user meets them: every entry of the main window's
// menu bar and menus and every row caption of the property dialogs has one,
// no two entries of one menu or captions shown together share a letter,
// and Alt with a caption's letter takes the focus to its field.
#include "forms/TFrmActionProp.h"
#include "forms/TFrmAddRange.h"
#include "forms/TFrmDeviceProp.h"
#include "forms/TFrmFindDevice.h"
#include "forms/TFrmGroupProp.h"
#include "forms/TFrmMonitorProp.h"
#include "forms/TFrmOptions.h"
#include "forms/TFrmScanWizard.h"
#include "forms/TFrmWinAuth.h"

#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "support/DialogFixture.h"
#include "support/MainWindowFixture.h"
#include "support/ProjectDocument.h"
#include "ScriptedProbes.h"
#include "discovery/LSIPRange.h"

#include "qt/MnemonicCheck.h"
#include "views/Mnemonics.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QPushButton>

#include <algorithm>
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

std::vector<std::pair<std::string, QString>> entriesShownIn(const QList<QAction*>& actions)
{
    std::vector<std::pair<std::string, QString>> entries;
    for (QAction* action : actions)
        if (action->isVisible() && !action->isSeparator() && !action->text().isEmpty())
            entries.emplace_back(action->objectName().toStdString(), action->text());
    return entries;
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

// The tree's pop-up menu, opened by a right press on a node as a user
// opens it: each entry shown underlines a letter of its own, and the
// letter alone carries out its entry.
TEST(MenuMnemonics, TheTreePopupsEntriesEachHaveALetterThatCarriesThemOut)
{
    MainWindowFixture f;
    f.make();
    LNGroup* group = f.addGroup("lab");
    f.addDevice(group, "host");
    f.rebuild();
    f.window().show();
    f.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window()));
    auto* tree = f.window().findChild<QTreeView*>("trvNet");
    auto* popup = f.window().findChild<QMenu*>("pmTree");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(popup, nullptr);
    tree->expandAll();
    const QModelIndexList nodes =
        tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, "lab", 1, Qt::MatchRecursive);
    ASSERT_EQ(nodes.size(), 1);
    // Through the window, as the desktop delivers it: the right press is
    // what becomes the tree's context menu request.
    const QPoint at = tree->viewport()->mapTo(&f.window(), tree->visualRect(nodes[0]).center());
    QTest::mousePress(f.window().windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(f.window().windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    ASSERT_TRUE(waitForMnemonicState([&] { return QApplication::activePopupWidget() == popup; }));

    const auto entries = entriesShownIn(popup->actions());
    // A group's node: its entries for groups.
    EXPECT_GE(entries.size(), 3u);
    EXPECT_TRUE(mnemonicFaults(entries).empty()) << ::testing::PrintToString(mnemonicFaults(entries));
    QAction* properties = f.action("pmiGroupProp");
    ASSERT_NE(properties, nullptr);
    ASSERT_TRUE(properties->isEnabled());
    const QChar letter = underlinedLetter(properties->text());
    ASSERT_FALSE(letter.isNull());
    QTest::keyClick(popup, static_cast<Qt::Key>(letter.toUpper().unicode()));
    ASSERT_TRUE(waitForMnemonicState([&] { return !f.dialogs.asked().empty(); }));
    EXPECT_EQ(f.dialogs.asked(), std::vector<std::string>{"editGroup"});
    EXPECT_FALSE(popup->isVisible());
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
    CaptionKeys keys;
    execDriven(&dialog, [&] {
        dialog.tiProbe->click();
        QApplication::processEvents();
        keys = pressCaptionLetters(&dialog);
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
    });
    EXPECT_FALSE(keys.reached.empty());
    EXPECT_TRUE(keys.missed.empty()) << ::testing::PrintToString(keys.missed);
}

// ---- The captions of the other dialogs, each in its own loop

// One view of a dialog: how the user gets there (clicks, keys), and the
// captions it shows with the field each one names.
struct CaptionView
{
    std::string name;
    std::function<void(QDialog&)> reach;
    std::map<std::string, std::string> fields;  // caption -> its field
    std::vector<std::string> choices = {};      // check boxes, radio buttons shown
};

// The command buttons shown whose words underline no letter: push buttons
// (OK, Cancel, Apply, Install) and tool buttons that show their words
// (Refresh, Check, Add new action, Test, and Default message, which shows
// them for want of a picture). Page selectors are left out.
std::vector<std::string> buttonsWithoutLetter(QDialog& dialog)
{
    std::vector<std::string> without;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&dialog) || isChoice(button) || button->text().isEmpty() ||
            button->objectName().startsWith("qt_") || button->isCheckable())
            continue;
        auto* tool = qobject_cast<QToolButton*>(button);
        const bool words = tool && (tool->toolButtonStyle() != Qt::ToolButtonIconOnly || tool->icon().isNull());
        if (!qobject_cast<QPushButton*>(button) && !words)
            continue;
        if (underlinedLetter(button->text()).isNull())
            without.push_back(button->objectName().toStdString() + " \"" + button->text().toStdString() + "\"");
    }
    return without;
}

// On each view in turn, inside the dialog's own loop: every caption named
// is shown with its field as buddy, the captions, check boxes, radio
// buttons, group boxes and buttons shown together each underline a letter
// of their own, Alt with a caption's letter puts the focus in its field,
// and Alt with a check box's letter toggles it, a radio button's selects
// it. Escape ends the dialog.
void expectCaptionsReachTheirFields(QDialog& dialog, const CaptionView& view)
{
    SCOPED_TRACE(view.name);
    if (view.reach)
        view.reach(dialog);
    QApplication::processEvents();
    for (const auto& [caption, field] : view.fields) {
        auto* label = dialog.findChild<QLabel*>(QString::fromStdString(caption));
        ASSERT_NE(label, nullptr) << caption;
        EXPECT_TRUE(label->isVisible()) << caption;
        EXPECT_EQ(label->buddy() ? label->buddy()->objectName().toStdString() : "<none>", field) << caption;
    }
    const std::vector<std::string> faults = mnemonicFaults(captionsShownIn(&dialog));
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    // Push buttons had no letters (OK, Cancel and Apply of the options,
    // Install, Refresh, Check, Add new action, Test).
    const std::vector<std::string> unlettered = buttonsWithoutLetter(dialog);
    EXPECT_TRUE(unlettered.empty()) << ::testing::PrintToString(unlettered);
    const CaptionKeys keys = pressCaptionLetters(&dialog);
    EXPECT_TRUE(keys.missed.empty()) << ::testing::PrintToString(keys.missed);
    for (const auto& [caption, field] : view.fields)
        EXPECT_TRUE(std::find(keys.reached.begin(), keys.reached.end(), caption) != keys.reached.end())
            << caption << " did not reach " << field;
    const CaptionKeys choices = pressChoiceLetters(&dialog);
    EXPECT_TRUE(choices.missed.empty()) << ::testing::PrintToString(choices.missed);
    for (const std::string& choice : view.choices)
        EXPECT_TRUE(std::find(choices.reached.begin(), choices.reached.end(), choice) != choices.reached.end())
            << choice << " was not toggled or selected by its letter";
}

void expectCaptionsReachTheirFields(QDialog& dialog, const std::vector<CaptionView>& views)
{
    execDriven(&dialog, [&] {
        for (const CaptionView& view : views)
            expectCaptionsReachTheirFields(dialog, view);
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.isVisible());
}

// What the user clicks to get somewhere in a dialog: a button's middle, a
// check box's box (its text may end well before its middle).
void clickOn(QWidget* target)
{
    const QPoint at = qobject_cast<QCheckBox*>(target) ? QPoint(6, target->height() / 2) : target->rect().center();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
}

void clickPage(TFrmOptions& dialog, QAction* page)
{
    clickOn(dialog.tlbOptions->widgetForAction(page));
}

// The dialogs whose captions were plain labels beside their fields: no
// letter, and no way to their fields but the mouse or Tab.
TEST_F(CaptionMnemonics, EveryDialogsCaptionsTakeTheFocusToTheirFields)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        std::vector<CaptionView> views;
    };
    std::vector<std::unique_ptr<LNGroup>> groups;
    std::vector<std::unique_ptr<LNDevice>> devices;
    std::vector<std::unique_ptr<LNMonitor>> monitors;
    LNMonitor actionsMonitor(2, &device, "web", MonitorHttp, 60);
    std::vector<CaptionView> monitorViews = {
        {"common", [](QDialog& d) { clickOn(static_cast<TFrmMonitorProp&>(d).tiCommon); }, {}, {"chbCheckOnCreation"}},
        {"actions", [](QDialog& d) { clickOn(static_cast<TFrmMonitorProp&>(d).tiActions); }, {}},
        // A service check asks for credentials: the page with its Check.
        {"authorization",
         [](QDialog& d) {
             auto& monitor = static_cast<TFrmMonitorProp&>(d);
             monitor.pickKindRow(11);
             clickOn(monitor.tiAuth);
             EXPECT_TRUE(monitor.tiAuthCheck->isVisible());
         },
         {}}};
    for (int row = 1; row < TFrmMonitorProp::kKindRows; ++row)
        monitorViews.push_back({"probe of kind " + std::to_string(row),
                                [row](QDialog& d) {
                                    auto& monitor = static_cast<TFrmMonitorProp&>(d);
                                    monitor.pickKindRow(row);
                                    clickOn(monitor.tiProbe);
                                },
                                {}});
    std::vector<CaptionView> actionViews = {
        {"common",
         [](QDialog& d) { static_cast<TFrmActionProp&>(d).tiCommon->trigger(); },
         {},
         {"chbRunsRepeatedly", "chbRunsOnStartup"}}};
    for (int kind = 1; kind <= 11; ++kind)
        actionViews.push_back({"action of kind " + std::to_string(kind),
                               [kind](QDialog& d) {
                                   auto& action = static_cast<TFrmActionProp&>(d);
                                   action.chooseKind(kind);
                                   action.tiAction->trigger();
                               },
                               {}});
    const std::vector<Case> cases = {
        {"monitor",
         [&] {
             auto dialog = std::make_unique<TFrmMonitorProp>(nullptr, &fx.language);
             dialog->setPrompts(&fx.prompts);
             monitors.push_back(dialog->newMonitor(&device));
             return dialog;
         },
         monitorViews},
        {"action",
         [&] {
             auto dialog = std::make_unique<TFrmActionProp>(nullptr, &fx.language);
             dialog->setMonitor(&actionsMonitor);
             dialog->setPrompts(&fx.prompts);
             dialog->newAction();
             return dialog;
         },
         actionViews},
        {"options",
         [&] {
             auto dialog = std::make_unique<TFrmOptions>(nullptr, &fx.language);
             dialog->setOptions(&fx.options);
             dialog->setPrompts(&fx.prompts);
             return dialog;
         },
         {{"general",
           [](QDialog& d) { clickPage(static_cast<TFrmOptions&>(d), static_cast<TFrmOptions&>(d).tiGeneral); },
           {{"lblMapWidth", "edtMapWidth"}, {"lblMapHeight", "edtMapHeight"}, {"lblMaxCheckNum", "edtMaxCheckNum"}},
           {"chbAutoStartup", "chbCheckUpdates", "chbTrayIcon", "chbMapMiddle"}},
          {"logging",
           [](QDialog& d) {
               auto& options = static_cast<TFrmOptions&>(d);
               clickPage(options, options.tiLogging);
               if (!options.chbLogUseArchive->isChecked())
                   clickOn(options.chbLogUseArchive);
               EXPECT_TRUE(options.chbLogUseArchive->isChecked());
           },
           {{"lblLogRecordsLimit", "edtLogRecordsLimit"},
            {"lblLogArchiveFolder", "edtLogArchiveFolder"},
            {"lblLogArchiveLimit", "edtLogArchiveLimit"},
            {"lblLogRecordFormat", "edtLogRecordFormat"}},
           {"chbLogUseArchive", "radLogFileNo"}},
          {"email",
           [](QDialog& d) {
               auto& options = static_cast<TFrmOptions&>(d);
               clickPage(options, options.tiEmail);
               if (!options.chbMailAuth->isChecked())
                   clickOn(options.chbMailAuth);
               EXPECT_TRUE(options.chbMailAuth->isChecked());
           },
           {{"lblMailSmtp", "edtMailSmtp"},
            {"lblMailPort", "edtMailPort"},
            {"lblMailLogin", "edtMailLogin"},
            {"lblMailPasswd", "edtMailPasswd"},
            {"lblMailSubject", "edtMailSubject"},
            {"lblMailBody", "memMailBody"}},
           {"chbMailAuth"}},
          {"messengers",
           [](QDialog& d) { clickPage(static_cast<TFrmOptions&>(d), static_cast<TFrmOptions&>(d).tiMessangers); },
           {{"lblJid", "edtJid"}, {"lblJPasswd", "edtJPasswd"}, {"lblJPort", "edtJPort"}},
           {"chbJManual"}}}},
        {"device",
         [&] {
             auto dialog = std::make_unique<TFrmDeviceProp>(nullptr, &fx.language);
             devices.push_back(dialog->newDevice(7, nullptr, -1));
             return dialog;
         },
         {{"static address",
           [](QDialog& d) {
               auto& device = static_cast<TFrmDeviceProp&>(d);
               if (!device.chbStaticIP->isChecked())
                   clickOn(device.chbStaticIP);
               EXPECT_TRUE(device.chbStaticIP->isChecked());
           },
           {{"lblDeviceName", "edtDeviceName"},
            {"lblDeviceType", "cboDeviceType"},
            {"lblDescription", "edtDescription"},
            {"lblHostName", "edtHostName"},
            {"lblIPAddress", "edtIPAddress"}},
           {"chbStaticIP"}}}},
        {"group",
         [&] {
             auto dialog = std::make_unique<TFrmGroupProp>(nullptr, &fx.language);
             groups.push_back(dialog->newGroup(8, nullptr));
             return dialog;
         },
         {{"new", nullptr, {{"lblGroupName", "edtGroupName"}, {"lblGroupDescr", "edtGroupDescr"}}}}},
        {"address range", [&] { return std::make_unique<TFrmAddRange>(nullptr, &fx.language); },
         {{"range", nullptr, {{"lblStartIP", "edtStartIP"}, {"lblEndIP", "edtEndIP"}}}}},
        {"credentials", [&] { return std::make_unique<TFrmWinAuth>(nullptr, &fx.language); },
         {{"credentials", nullptr, {{"lblUser", "edtUser"}, {"lblPasswd", "edtPasswd"}}, {"chbReset"}}}},
        {"find", [&] { return std::make_unique<TFrmFindDevice>(nullptr, &fx.language); },
         {{"find", nullptr, {{"lblFind", "edtDevice"}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        expectCaptionsReachTheirFields(*dialog, c.views);
    }
}

// The discovery wizard's pages: the ranges and how to scan, and the found
// devices with the parameters of the one selected.
TEST_F(CaptionMnemonics, TheWizardsPagesCaptionsTakeTheFocusToTheirFields)
{
    fx.options.loadOptions();
    ProjectDocument document(fx.options, fx.language);
    ScriptedProbes probes;
    std::uint32_t answering = 0;
    ASSERT_TRUE(LSAddress::parse("10.0.0.2", answering));
    probes.echoLostBefore[answering] = 0;
    TFrmAddRange range(nullptr, &fx.language);
    TFrmScanWizard wizard(nullptr, &fx.language, &fx.options);
    wizard.setTreeInterface(&document.facade);
    wizard.setPrompts(&fx.prompts);
    wizard.setRangeDialog(&range);
    wizard.setProbes(&probes);
    ASSERT_TRUE(wizard.addRange("10.0.0.1", "10.0.0.3"));
    const auto toFoundDevices = [&](QDialog&) {
        clickOn(wizard.btnNext);
        ASSERT_TRUE(waitForMnemonicState([&] { return !wizard.scanning() && wizard.btnNext->isEnabled(); }));
        clickOn(wizard.btnNext);
        ASSERT_EQ(wizard.pages->currentWidget(), wizard.page3_Results);
        ASSERT_GT(wizard.lstDevices->topLevelItemCount(), 0);
        QTreeWidgetItem* row = wizard.lstDevices->topLevelItem(0);
        QTest::mouseClick(wizard.lstDevices->viewport(), Qt::LeftButton, Qt::NoModifier,
                          wizard.lstDevices->visualItemRect(row).center());
        EXPECT_TRUE(wizard.grpDeviceParams->isEnabled());
    };
    expectCaptionsReachTheirFields(
        wizard, {{"ranges",
                  nullptr,
                  {{"lblRanges", "lstRanges"}, {"lblRetryCount", "edtRetryCount"}, {"lblTimeout", "edtTimeout"}},
                  {"chkPing", "chkResolveNames"}},
                 {"found devices",
                  toFoundDevices,
                  {{"lblToGroup", "edtToGroup"},
                   {"lblGroupName", "edtGroupName"},
                   {"lblDeviceType", "cboDeviceType"},
                   {"lblDeviceName", "edtDeviceName"},
                   {"lblHostName", "edtHostName"},
                   {"lblMACAddress", "edtMACAddress"},
                   {"lblDescription", "edtDescription"}},
                  {"chkSelectAllDevices"}}});
    // The buttons' words are the language file's, each with a letter.
    const std::map<QPushButton*, const char*> buttons = {{wizard.btnBack, "ScanWizardBack"},
                                                         {wizard.btnNext, "ScanWizardNext"},
                                                         {wizard.btnFinish, "ScanWizardFinish"},
                                                         {wizard.btnCancel, "ScanWizardCancel"},
                                                         {wizard.btnHelp, "ScanWizardHelp"}};
    for (const auto& [button, key] : buttons) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(underlinedLetter(button->text()).isNull()) << button->text().toStdString();
        EXPECT_EQ(button->text().remove(QLatin1Char('&')).toStdString(), fx.language.getText(key));
    }
}

} // namespace

namespace {

// A letter a text carries itself (a language file's "&") was not kept from
// the others: the next caption or entry took it as well, and Alt with it
// reached only one of the two.
TEST(OwnLetters, ALetterATextCarriesIsNotGivenToAnother)
{
    struct Case
    {
        const char* name;
        std::vector<QString> captions;  // labels with a field, in order
        std::vector<QString> buttons;   // push buttons with their own letters
    };
    const Case cases[] = {
        {"caption after", {"Name:", "&Notes:"}, {}},
        {"caption before", {"&Notes:", "Name:"}, {}},
        {"push button", {"Name:"}, {"&New"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        NamedTexts shown;
        std::vector<QLabel*> labels;
        for (const QString& text : c.captions) {
            auto* label = new QLabel(text, &dialog);
            auto* field = new QLineEdit(&dialog);
            label->setBuddy(field);
            layout->addWidget(label);
            layout->addWidget(field);
            labels.push_back(label);
        }
        std::vector<QPushButton*> buttons;
        for (const QString& text : c.buttons) {
            buttons.push_back(new QPushButton(text, &dialog));
            layout->addWidget(buttons.back());
        }
        dialog.show();
        giveCaptionMnemonics(&dialog);
        for (QLabel* label : labels)
            shown.push_back({label->text().toStdString(), label->text()});
        for (QPushButton* button : buttons) {
            shown.push_back({button->text().toStdString(), button->text()});
            EXPECT_EQ(button->text(), c.buttons[0]);
        }
        EXPECT_TRUE(mnemonicFaults(shown).empty()) << ::testing::PrintToString(mnemonicFaults(shown));
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (c.captions[i].contains('&')) {
                EXPECT_EQ(labels[i]->text(), c.captions[i]);
            }
        }
    }

    // The same in a menu: "&Send" keeps its letter, "Save" takes another.
    for (const std::vector<QString>& entries : {std::vector<QString>{"Save", "&Send"},
                                               std::vector<QString>{"&Send", "Save"}}) {
        QMenu menu;
        for (const QString& text : entries)
            menu.addAction(text);
        giveMenuMnemonics(&menu);
        NamedTexts shown;
        for (QAction* item : menu.actions())
            shown.push_back({item->text().toStdString(), item->text()});
        EXPECT_TRUE(mnemonicFaults(shown).empty()) << ::testing::PrintToString(mnemonicFaults(shown));
    }
}

} // namespace
