// What the windows and dialogs show, read from the screen: no caption that
// is cut, no caption that names a Windows facility the program does not use
// here.
#include "forms/TFrmAbout.h"
#include "forms/TFrmActionProp.h"
#include "forms/TFrmAddRange.h"
#include "forms/TFrmDeviceProp.h"
#include "forms/TFrmFindDevice.h"
#include "forms/TFrmGroupProp.h"
#include "forms/TFrmHelp.h"
#include "forms/TFrmMonitorProp.h"
#include "forms/TFrmOptions.h"
#include "forms/TFrmScanWizard.h"
#include "forms/TFrmUpdate.h"
#include "forms/TFrmWelcome.h"
#include "forms/TFrmWinAuth.h"

#include "common/LCMaintainLog.h"
#include "common/LCUtils.h"
#include "discovery/LSIPRange.h"
#include "logs/LCActionRecord.h"
#include "logs/LCMonitorRecord.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "platform/SystemTime.h"
#include "support/DialogFixture.h"
#include "support/MainWindowFixture.h"
#include "support/ProjectDocument.h"
#include "ScriptedProbes.h"
#include "UpdateServer.h"
#include "qt/ScreenText.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Delivers posted layout requests, processes events, then delivers them again, because processing
// events can post new layout requests; the second pass settles those before texts are measured.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Every caption a user can read in `window`: its title, labels, buttons,
// actions and hints.
std::vector<std::string> captionsOf(QWidget* window)
{
    // The title comes first; every child widget then adds its tooltip, and labels and buttons also
    // add their text.
    std::vector<std::string> texts = {window->windowTitle().toStdString()};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(w))
            texts.push_back(label->text().toStdString());
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts.push_back(button->text().toStdString());
        // Empty tooltips go in as empty strings; a substring search never matches them, so they do
        // no harm.
        texts.push_back(w->toolTip().toStdString());
    }
    // Actions are QObjects rather than widgets, so they are collected separately, adding both
    // their text and their tooltip.
    for (QAction* action : window->findChildren<QAction*>()) {
        texts.push_back(action->text().toStdString());
        texts.push_back(action->toolTip().toStdString());
    }
    return texts;
}

// Only the language is needed: the dialogs are built but never shown.
struct Windows : ::testing::Test
{
    DialogFixture fx;
};

// "Run program on Windows startup" registers a desktop autostart entry here;
// the device's credentials are SMB credentials.
TEST_F(Windows, NoCaptionNamesAWindowsFacility)
{
    // The dialogs here are the ones that show the captions this test checks.
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TFrmOptions>(nullptr, &fx.language));
    windows.push_back(std::make_unique<TFrmWinAuth>(nullptr, &fx.language));
    windows.push_back(std::make_unique<TFrmDeviceProp>(nullptr, &fx.language));
    windows.push_back(std::make_unique<TFrmGroupProp>(nullptr, &fx.language));
    windows.push_back(std::make_unique<TFrmFindDevice>(nullptr, &fx.language));
    // A failure names the dialog's object name and the caption that contains the word.
    for (const auto& window : windows)
        for (const std::string& text : captionsOf(window.get()))
            EXPECT_EQ(text.find("Windows"), std::string::npos) << window->objectName().toStdString() << ": " << text;
    // The static_cast relies on TFrmOptions having been pushed first.
    auto* options = static_cast<TFrmOptions*>(windows.front().get());
    // Besides lacking the word, the autostart box's caption must mention the desktop.
    EXPECT_NE(options->findChild<QAbstractButton*>("chbAutoStartup")->text().toStdString().find("desktop"),
              std::string::npos);
}

// Every window and dialog of the program in each of the states a user meets
// it in, shown offscreen: no label, button, check box, group box title,
// column header or cell of a list, tree or log cuts its text or is drawn
// over another text or over the writing of a picture.
struct EveryWindow : ::testing::Test
{
    // fx is declared before document, so it is constructed first, which the document's initializer
    // needs; device has id 1 and no parent.
    EveryWindow() : document(fx.options, fx.language), device(1, nullptr, "host", "127.0.0.1")
    {
        fx.options.loadOptions();
    }

    // The window shown in one state, ready to be read.
    struct State
    {
        // Used as the SCOPED_TRACE label, so a failure names its state.
        std::string name;
        // Brings the window into this state and returns it; it must return a visible window.
        std::function<QWidget*()> show;
        // What else must fit in this state.
        std::function<std::vector<std::string>()> more = {};
    };

    // Runs the states in list order on the same window objects, so each state starts from the one
    // before. A failed ASSERT returns from check and skips the states still to come.
    void check(const std::vector<State>& states)
    {
        for (const State& state : states) {
            SCOPED_TRACE(state.name);
            QWidget* window = state.show();
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(window->isVisible());
            settle();
            // cutTexts returns one entry for each text that does not fit; the state's extra
            // findings are appended to the same list, and all must be empty.
            std::vector<std::string> cut = ScreenText::cutTexts(window);
            if (state.more)
                for (const std::string& more : state.more())
                    cut.push_back(more);
            EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
        }
    }

    // Shows the window and hands back a raw pointer; ownership stays with the caller's unique_ptr.
    template <class W>
    W* shown(std::unique_ptr<W>& window)
    {
        window->show();
        return window.get();
    }

    DialogFixture fx;
    ProjectDocument document;
    LNDevice device;
};

TEST_F(EveryWindow, OptionsDialogOnEachPage)
{
    // Options and prompts are attached and loaded before the dialog is shown, so its pages show
    // real values.
    auto options = std::make_unique<TFrmOptions>(nullptr, &fx.language);
    options->setOptions(&fx.options);
    options->setPrompts(&fx.prompts);
    options->loadFromOptions();
    options->show();
    std::vector<State> states;
    // Each page's action switches the page when triggered; page is captured by value, one per
    // state.
    for (QAction* page : {options->tiGeneral, options->tiLogging, options->tiEmail, options->tiMessangers})
        states.push_back({page->objectName().toStdString(), [&, page] {
                              page->trigger();
                              return options.get();
                          }});
    check(states);
}

TEST_F(EveryWindow, SmallDialogs)
{
    auto credentials = std::make_unique<TFrmWinAuth>(nullptr, &fx.language);
    auto find = std::make_unique<TFrmFindDevice>(nullptr, &fx.language);
    auto about = std::make_unique<TFrmAbout>(nullptr, &fx.language);
    auto splash = std::make_unique<TFrmWelcome>(nullptr);
    auto help = std::make_unique<TFrmHelp>(nullptr);
    auto range = std::make_unique<TFrmAddRange>(nullptr, &fx.language);
    auto group = std::make_unique<TFrmGroupProp>(nullptr, &fx.language);
    auto deviceDialog = std::make_unique<TFrmDeviceProp>(nullptr, &fx.language);
    // The device dialog is wired to the document's tree and to the credentials dialog before any
    // of its states run.
    deviceDialog->setTreeInterface(&document.facade);
    deviceDialog->setCredentialsDialog(credentials.get());
    std::unique_ptr<LNGroup> newGroup;
    std::unique_ptr<LNDevice> newDevice;
    LNGroup lab(5, "lab");
    // The default project's group, as a new user first opens it.
    lab.setDescription("Checks that need nothing but this computer");
    device.setDescription("the file server");
    check({
        {"credentials", [&] { return shown(credentials); }},
        {"find", [&] { return shown(find); }},
        {"about", [&] { return shown(about); }},
        {"splash", [&] { return shown(splash); }},
        {"help", [&] { return shown(help); }},
        {"address range", [&] { return shown(range); }},
        {"new group", [&] {
             // The returned group is kept until the test ends, so it outlives the state that made
             // it.
             newGroup = group->newGroup(0, nullptr);
             return shown(group);
         }},
        {"group", [&] {
             group->editGroup(&lab);
             return shown(group);
         }},
        {"new device", [&] {
             // The new device is kept the same way; it is made in the lab group.
             newDevice = deviceDialog->newDevice(0, &lab, 0);
             return shown(deviceDialog);
         }},
        {"device", [&] {
             // The dialog is still shown from the new-device state; it is hidden before editDevice
             // so that shown() shows it again.
             deviceDialog->hide();
             deviceDialog->editDevice(&device);
             return shown(deviceDialog);
         }},
    });
}

TEST_F(EveryWindow, MonitorDialogForEveryKind)
{
    TFrmMonitorProp dialog(nullptr, &fx.language);
    dialog.setPrompts(&fx.prompts);
    // Kept in made so the monitor being edited lives as long as the dialog.
    std::unique_ptr<LNMonitor> made = dialog.newMonitor(&device);
    dialog.show();
    // Clicks the page's tool button and returns the dialog as a plain widget, which is the type
    // State expects.
    auto page = [&](QToolButton* button) {
        button->click();
        return static_cast<QWidget*>(&dialog);
    };
    std::vector<State> states = {
        {"common", [&] { return page(dialog.tiCommon); }},
        {"actions", [&] { return page(dialog.tiActions); }},
    };
    // Row 0 is skipped, and so are the rows for WindowsRow and FileRow; every other kind row is
    // shown on the probe page.
    for (int row = 1; row < TFrmMonitorProp::kKindRows; ++row) {
        if (row == TFrmMonitorProp::WindowsRow || row == TFrmMonitorProp::FileRow)
            continue;
        states.push_back({"kind " + std::to_string(row), [&, row] {
                              dialog.pickKindRow(row);
                              return page(dialog.tiProbe);
                          }});
        // The event-log kind also gets its credentials page, right after its own kind state, so
        // that page shows what this kind needs.
        if (row == MonitorEventLog)
            states.push_back({"credentials", [&] { return page(dialog.tiAuth); }});
    }
    check(states);
}

TEST_F(EveryWindow, ActionDialogForEveryKind)
{
    // An HTTP monitor on the fixture's device, which the action dialog is attached to.
    LNMonitor monitor(2, &device, "web", MonitorHttp, 60);
    TFrmActionProp dialog(nullptr, &fx.language);
    dialog.setMonitor(&monitor);
    dialog.setPrompts(&fx.prompts);
    // newAction is called before show, so the dialog opens on a new action.
    dialog.newAction();
    dialog.show();
    std::vector<State> states = {{"common", [&] {
                                      dialog.tiCommon->trigger();
                                      return static_cast<QWidget*>(&dialog);
                                  }}};
    // Kinds 1 to 11 inclusive; each state picks the kind and then switches to the action page.
    for (int kind = 1; kind <= 11; ++kind)
        states.push_back({"kind " + std::to_string(kind), [&, kind] {
                              dialog.chooseKind(kind);
                              dialog.tiAction->trigger();
                              return static_cast<QWidget*>(&dialog);
                          }});
    check(states);
}

TEST_F(EveryWindow, DiscoveryWizardOnEachPage)
{
    TFrmAddRange range(nullptr, &fx.language);
    ScriptedProbes probes;
    TFrmScanWizard wizard(nullptr, &fx.language, &fx.options);
    wizard.setTreeInterface(&document.facade);
    wizard.setPrompts(&fx.prompts);
    wizard.setRangeDialog(&range);
    wizard.setProbes(&probes);
    // A range of four addresses, .30 to .33, which the loop below covers.
    ASSERT_TRUE(wizard.addRange("10.44.0.30", "10.44.0.33"));
    std::uint32_t first = 0;
    ASSERT_TRUE(LSAddress::parse("10.44.0.30", first));
    for (std::uint32_t a = first; a < first + 4; ++a) {
        // Each address gets its own answer and a long name. For a = first + 2, the MAC ends in
        // ":32" and the name is "a-rather-long-host-name-2.office.lan".
        probes.arpAnswers[a] = "02:00:5E:10:00:3" + std::to_string(a - first);
        probes.names[a] = "a-rather-long-host-name-" + std::to_string(a - first) + ".office.lan";
    }
    // The states build on one another: start, a scan held on its first address, the finished scan,
    // then the results page.
    check({
        {"start", [&] {
             wizard.show();
             return static_cast<QWidget*>(&wizard);
         }},
        {"scanning", [&] {
             // Holding the probes freezes the scan, so the window is read while it is still
             // scanning.
             probes.hold();
             wizard.btnNext->click();
             EXPECT_TRUE(probes.waitUntilHeld(1));
             QTest::qWait(50);  // the progress event of the held address arrives
             return static_cast<QWidget*>(&wizard);
         }},
        {"scanned", [&] {
             // Releasing lets the scan run to its end before the finished page is read.
             probes.release();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !wizard.scanning(); }, 30000));
             return static_cast<QWidget*>(&wizard);
         }},
        {"results", [&] {
             wizard.btnNext->click();
             return static_cast<QWidget*>(&wizard);
         }},
    });
}

// The update window against the scripted update server.
struct UpdateStates : EveryWindow, protected UpdateScene
{
    // Same order as the update fixture: the scene must be ready, its environment is applied, and
    // the log is opened before the window exists.
    void SetUp() override
    {
        ASSERT_TRUE(ready());
        useEnvironment();
        LCMaintainLog::instance()->open(work.file("maintain.log"));
        update = std::make_unique<TFrmUpdate>(nullptr, &fx.language);
    }
    void TearDown() override
    {
        // It starts the setup it holds: the scene's script, which only notes
        // that it ran.
        update.reset();
        // Closed only after the window is gone, so its closing writes are logged.
        LCMaintainLog::instance()->close();
    }

    std::unique_ptr<TFrmUpdate> update;
};

// The states share one window and one server, so each state relies on the server pages and holds
// that the previous state left.
TEST_F(UpdateStates, UpdateWindowInEachState)
{
    // A check from the menu; a window it does not open is opened afterwards,
    // as the tray or the menu would.
    auto checked = [&] {
        QSignalSpy spy(update.get(), &TFrmUpdate::updateChecked);
        update->hide();
        EXPECT_TRUE(update->startCheck(false));
        EXPECT_TRUE(spy.wait(30000));
        if (!update->isVisible())
            update->show();
        // Download enables only once the page has loaded, so the window is read only after that.
        EXPECT_TRUE(QTest::qWaitFor([&] { return update->btnUpdate->isEnabled(); }, 30000));
        return static_cast<QWidget*>(update.get());
    };
    // Presses Download, or Install once the button has changed, and waits until the download has
    // ended.
    auto downloaded = [&] {
        update->btnUpdate->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !update->downloading(); }, 30000));
        return static_cast<QWidget*>(update.get());
    };
    // A version page whose link names 1.1.4.1600, used in the newer-version state.
    const std::string newer = "HTTP/1.0 200 OK\r\n\r\n<a href=\"/orvversion=1.1.4.1600/\">new</a>";
    check({
        {"idle", [&] {
             update->show();
             EXPECT_TRUE(QTest::qWaitFor([&] { return update->btnUpdate->isEnabled(); }, 30000));
             return static_cast<QWidget*>(update.get());
         }},
        {"checking", [&] {
             // A server that answers nothing useful and then stays silent.
             server.page("orvversion.html", "HTTP/1.0 200 OK\r\n\r\nnothing here");
             server.stall("orvversion.html");
             // Read while the check runs: the page has no version in it and the server then holds.
             EXPECT_TRUE(update->startCheck(false));
             return static_cast<QWidget*>(update.get());
         }},
        {"error", [&] {
             // This spy is created after the check began in the previous state and waits for that
             // check to end, by its time-out, as kFailed.
             QSignalSpy spy(update.get(), &TFrmUpdate::updateChecked);
             EXPECT_TRUE(spy.wait(30000));
             EXPECT_EQ(update->updateTask().status(), LNCheckUpdate::kFailed);
             // Waits for the task to finish and drops the hold, so later checks get an answer;
             // hiding and showing reopens the window on the error.
             update->updateTask().wait();
             server.remove("orvversion.html.hold");
             update->hide();
             update->show();
             return static_cast<QWidget*>(update.get());
         }},
        {"up to date", [&] {
             // The same version as the one running, so the check reports kNoNewer.
             server.page("orvversion.html", "HTTP/1.0 200 OK\r\n\r\n<a href=\"/orvversion=1.1.3.1550/\">same</a>");
             QWidget* window = checked();
             EXPECT_EQ(update->updateTask().status(), LNCheckUpdate::kNoNewer);
             return window;
         }},
        {"newer version found", [&] {
             server.page("orvversion.html", newer);
             QWidget* window = checked();
             EXPECT_EQ(update->lblLatestVerV->text(), "1.1.4.1600");
             return window;
         }},
        {"signature refused", [&] {
             // A signature made over altered bytes, so this download must end refused.
             server.okPage("orvanta-setup", setup);
             server.okPage("orvanta-setup.sig", signer.sign(setup + "#"));
             QWidget* window = downloaded();
             EXPECT_TRUE(update->updateTask().signatureRefused());
             return window;
         }},
        {"downloading", [&] {
             // Serves only a prefix and then holds the request, so the window is read while bytes
             // arrive.
             server.okPage("orvanta-setup", setup.substr(0, 5), 100000);
             server.stall("orvanta-setup");
             update->btnUpdate->click();
             EXPECT_TRUE(QTest::qWaitFor([&] { return update->lblSpeed->text().contains("0.10"); }, 30000));
             return static_cast<QWidget*>(update.get());
         }},
        {"downloaded after a refusal", [&] {
             // The stalled download ends after its receive wait.
             EXPECT_TRUE(QTest::qWaitFor([&] { return !update->downloading(); }, 30000));
             // Waits for the stalled download's task before the hold is dropped and a correctly
             // signed setup is published.
             update->updateTask().wait();
             server.remove("orvanta-setup.hold");
             server.publishSetup(setup, signer);
             QWidget* window = downloaded();
             EXPECT_TRUE(update->readyToInstall());
             EXPECT_EQ(update->btnUpdate->text(), fx.language.getText("UpdateWordInstall").c_str());
             // The refusal of the earlier download is no longer shown.
             for (QLabel* label : update->findChildren<QLabel*>())
                 EXPECT_FALSE(label->isVisible() && label->text() == fx.language.getText("UpdateSignatureRefused").c_str())
                     << label->objectName().toStdString();
             return window;
         }},
    });
}

TEST_F(EveryWindow, MainWindowOnEachViewAndLogPage)
{
    MainWindowFixture f;
    TFrmMainORV& window = f.make();
    // A desktop's size: the monitor list shows every column.
    window.resize(1600, 1000);
    LNGroup* group = f.addGroup("servers");
    LNDevice* host = f.addDevice(group, "file server");
    LNMonitor* web = f.addMonitor(host, "web");
    // A name as long as host names in a branch office get, two groups down.
    f.addDevice(f.addGroup("branch office", f.addGroup("offices")), "mail-relay-02.branch-office.example.lan");
    // A monitor that has run: its time stamp and result are in the list.
    web->changeResult([](LNMonitor::Result& r) {
        r.runState = RunScheduled;
        r.color = ColorRed;
        r.statusText = "Connection refused by 127.0.0.1:80";
        r.lastChange = platform::toLocalSystemTime(std::chrono::system_clock::now());
    });
    f.rebuild();
    // Selecting the device and its first row fills the monitor list and the selection-dependent
    // views.
    f.selectNode(host->id());
    f.selectRows({0});
    // Formats the time the same way the logs show it, so both records carry a realistic time
    // stamp.
    const std::string stamp = dateTimeText(platform::toLocalSystemTime(std::chrono::system_clock::now()));
    LCMonitorRecord record;
    record.setField("TIME_STAMP", stamp);
    record.setField("MONITOR_NAME", web->name());
    record.setField("DEVICE_NAME", host->name());
    record.setField("IP_ADDRESS", "127.0.0.1");
    record.setField("RESULT", "Connected");
    record.setIntField("ID", web->id());
    record.setIntField("PORT", 80);
    record.setIntField("MONITOR_COLOR", ColorGreen);
    f.monitorLog.add(record);
    LCActionRecord action;
    action.setField("TIME_STAMP", stamp);
    action.setField("ACTION_NAME", "mail the admin");
    action.setField("MONITOR_NAME", web->name());
    action.setField("RESULT", "sent");
    f.actionLog.add(action);
    // Calls the logging timer's handler directly, so the log pages are filled without waiting for
    // the timer.
    window.tmrLoggingTimer();
    // Builds one state per log page: it triggers the page's action and then runs the logging
    // handler again, so the newly shown page's list is filled before it is read.
    auto logPage = [&](QAction* item) {
        return [&, item] {
            item->trigger();
            window.tmrLoggingTimer();
            return static_cast<QWidget*>(&window);
        };
    };
    check({
        {"tree", [&] {
             f.action("miViewTree")->trigger();
             return static_cast<QWidget*>(&window);
         }},
        {"all monitors' log", logPage(f.action("miViewAllMonitorLog"))},
        {"this monitor's log", logPage(f.action("miViewThisMonitorLog"))},
        {"activity", logPage(f.action("miViewActivityLog"))},
        {"action log", logPage(f.action("miViewActionLog"))},
        {"map", [&] {
             f.action("miViewMap")->trigger();
             return static_cast<QWidget*>(&window);
         }},
    });
}

} // namespace
