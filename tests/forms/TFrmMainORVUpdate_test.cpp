// The program's windows as the program entry makes them, against the
// scripted update server on loopback: the Help menu's check, the quiet
// timer check, the balloons, the download and the install that ends the
// program and starts the setup once.
#include "support/MainWindowFixture.h"

#include "app/OrvForms.h"
#include "common/LCMaintainLog.h"
#include "forms/TFrmUpdate.h"
#include "model/LNGroup.h"
#include "model/LNTreeInterface.h"

#include "HeldLookup.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "UpdateServer.h"
#include "update/LNCheckUpdate.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

// Tests build the program's windows through OrvForms against the scene's loopback update server.
// Each test publishes pages, setups or stalls on that server, calls start(), and triggers a check
// from the Help menu action or by calling the timer slot directly. It then watches the update
// window's state. The forms are dropped with end(), in TearDown or between loop cases, and only
// after that does runs() show which setup was started. waitLong runs the event loop until its
// condition holds or thirty seconds pass, so network replies and thread signals can arrive.
bool waitLong(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 30000);
}

class ProgramUpdate : public ::testing::Test, protected UpdateScene
{
protected:
    void SetUp() override
    {
        // An ASSERT here stops the test before any window is made if the scene could not be
        // prepared.
        ASSERT_TRUE(ready());
        useEnvironment();
    }
    // Destroying the forms here lets the program's end run while the scene's server and the
    // fixture are still alive.
    void TearDown() override { forms.reset(); }

    void version(const std::string& latest)
    {
        // The page is a bare HTTP/1.0 reply whose link path carries the version; for example,
        // "1.1.3.1550" yields href "/orvversion=1.1.3.1550/".
        server.page("orvversion.html",
                    "HTTP/1.0 200 OK\r\n\r\n<a href=\"/orvversion=" + latest + "/\">download</a>");
    }
    void start()
    {
        // Both dialog services point at the fixture's dialogs, so the tests can read and script
        // every prompt.
        TFrmMainORV::Services services = f.services();
        services.elementDialogs = &f.dialogs;
        services.dialogs = &f.dialogs;
        // Assigning a new OrvForms destroys any earlier one first, which is why loops reset forms
        // before starting again.
        forms = std::make_unique<OrvForms>(services);
        forms->main().show();
    }
    TFrmMainORV& main() const { return forms->main(); }
    TFrmUpdate& update() const { return forms->update(); }
    // findChild returns null if no child has that object name, and the callers dereference it
    // without a check.
    QTimer* updateTimer() const { return main().findChild<QTimer*>("tmrUpdate"); }
    void menuCheck() const { main().findChild<QAction*>("miHelpCheck")->trigger(); }
    std::string language(const char* key) const { return f.language.getText(key); }

    // Help > Check on a newer version: the update window with its page.
    void checkShowsWindow()
    {
        menuCheck();
        ASSERT_TRUE(waitLong([&] { return update().isVisible(); }));
        // The tests expect the scene's default version page to offer this version.
        EXPECT_EQ(update().lblLatestVerV->text(), "1.1.4.1600");
        // The update button is enabled later than the window is shown, so it gets its own wait.
        ASSERT_TRUE(waitLong([&] { return update().btnUpdate->isEnabled(); }));
    }
    void download()
    {
        update().btnUpdate->click();
        // downloading() must already be true right after the click, before any event is processed.
        ASSERT_TRUE(update().downloading());
        ASSERT_TRUE(waitLong([&] { return !update().downloading(); }));
    }
    // The program's end: every window goes, the update window last of those
    // that matter, and starts what is ready.
    void end() { forms.reset(); }
    std::string maintainLog() const { return f.dir.read("maintain.log"); }

    MainWindowFixture f;
    std::unique_ptr<OrvForms> forms;
};

TEST_F(ProgramUpdate, MenuCheckDownloadAndInstallEndTheProgramAndRunTheSetupOnce)
{
    server.publishSetup(setup, signer);
    start();
    QSignalSpy finished(&main(), &TFrmMainORV::finished);
    checkShowsWindow();
    download();
    ASSERT_TRUE(update().readyToInstall());
    // A tray tag of 1 marks a balloon whose click opens the update window; 0 marks one whose click
    // does nothing.
    EXPECT_EQ(main().trayTag(), 1) << "the download's balloon leads to the update window";
    EXPECT_EQ(update().btnUpdate->text().toStdString(), language("UpdateWordInstall"));

    update().btnUpdate->click();
    // Nothing was changed: no question, the program just ends.
    EXPECT_TRUE(f.prompts.shown("question").empty());
    EXPECT_TRUE(main().closedForGood());
    EXPECT_EQ(finished.count(), 1);
    // Closing alone starts nothing; the setup starts only once the forms are destroyed, and
    // possibly after end() returns, hence the wait below.
    EXPECT_EQ(runs(), "");
    end();
    ASSERT_TRUE(waitLong([&] { return !runs().empty(); }));
    EXPECT_EQ(runs(), "/SILENT /RUN\n");
}

TEST_F(ProgramUpdate, InstallWithUnsavedChangesAsksAndCancelKeepsTheSetupReady)
{
    server.publishSetup(setup, signer);
    start();
    // An edit the project file does not have yet.
    LNTreeInterface* facade = main().treeInterface();
    // Inserting a group under the item with id 1 leaves the project with unsaved changes, so
    // installing must ask first.
    facade->insertGroup(std::make_unique<LNGroup>(0, "new group"), facade->findById(1));
    checkShowsWindow();
    download();
    ASSERT_TRUE(update().readyToInstall());

    // A Cancel answer must leave the program open and keep the downloaded setup ready for a second
    // click.
    f.prompts.answerCancel();
    update().btnUpdate->click();
    ASSERT_EQ(f.prompts.shown("question").size(), 1u);
    EXPECT_EQ(f.prompts.shown("question")[0].text, language("MainWantToSaveProjectExit"));
    EXPECT_FALSE(main().closedForGood());
    EXPECT_TRUE(update().readyToInstall());

    // Answering false to the save question lets the program end without saving, and the setup
    // still runs once.
    f.prompts.answer(false);
    update().btnUpdate->click();
    EXPECT_EQ(f.prompts.shown("question").size(), 2u);
    EXPECT_TRUE(main().closedForGood());
    end();
    ASSERT_TRUE(waitLong([&] { return !runs().empty(); }));
    EXPECT_EQ(runs(), "/SILENT /RUN\n");
}

TEST_F(ProgramUpdate, ASetupThatFailsItsSignatureRunsNothingAndSaysWhy)
{
    // Its GnuPG home goes elsewhere: the setups' folder must end empty.
    ::unsetenv("TEMP");
    UpdateSigner stranger;
    // The environment is applied again after TEMP is gone, so the stranger key's files do not land
    // in the setups' folder.
    useEnvironment();
    ASSERT_TRUE(stranger.ready());
    std::string flipped = setup;
    // Flipping the lowest bit of the middle byte keeps the length the same, while the signature
    // still covers the original bytes.
    flipped[flipped.size() / 2] ^= 0x01;
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string signature;  // empty: no ".sig" on the server
    };
    const Case table[] = {
        {"one byte flipped", flipped, signer.sign(setup)},
        {"another key", setup, stranger.sign(setup)},
        {"no signature", setup, ""},
    };
    // The server and the forms are set up fresh for each case, and each case ends with the program
    // closed.
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        server.okPage("orvanta-setup", c.bytes);
        if (c.signature.empty())
            server.remove("orvanta-setup.sig");
        else
            server.okPage("orvanta-setup.sig", c.signature);
        start();
        // The log's size before the check is recorded so that only this case's lines are searched.
        const std::size_t logged = maintainLog().size();
        checkShowsWindow();
        download();
        EXPECT_FALSE(update().readyToInstall());
        EXPECT_EQ(update().updateTask().status(), LNCheckUpdate::kFailed);
        EXPECT_EQ(update().lblRefused->text().toStdString(), language("UpdateSignatureRefused"));
        EXPECT_TRUE(update().lblRefused->isVisible());
        EXPECT_EQ(main().trayTag(), 0);
        const std::string log = maintainLog().substr(logged);
        main().findChild<QAction*>("miFileExit")->trigger();
        EXPECT_TRUE(main().closedForGood());
        end();
        EXPECT_NE(log.find("signature"), std::string::npos) << log;
        EXPECT_EQ(runs(), "");
        // Any entry still in the setups' folder fails the case and names the file.
        for (const auto& left : std::filesystem::recursive_directory_iterator(setupTemp))
            ADD_FAILURE() << "left behind: " << left.path();
    }
}

TEST_F(ProgramUpdate, ClosingDuringADownloadInstallsNothing)
{
    server.okPage("orvanta-setup", setup.substr(0, 5), 100000);
    // Stalling the setup keeps the download running, so the close below happens mid-transfer.
    server.stall("orvanta-setup");
    start();
    checkShowsWindow();
    update().btnUpdate->click();
    // The test waits until the speed label shows the expected text, which proves bytes are
    // arriving.
    ASSERT_TRUE(waitLong([&] { return update().lblSpeed->text().contains("0.10"); }));
    ASSERT_TRUE(update().downloading());
    // Help > Check while the download runs brings its window back, no more.
    update().reject();
    ASSERT_FALSE(update().isVisible());
    menuCheck();
    EXPECT_TRUE(update().isVisible());
    EXPECT_TRUE(update().downloading());
    EXPECT_TRUE(update().updateTask().downloadMode());
    // The close stops the download before it waits for the program's threads.
    main().findChild<QAction*>("miFileExit")->trigger();
    EXPECT_TRUE(main().closedForGood());
    end();
    EXPECT_EQ(runs(), "");
    // The setups' folder must be empty, so a partial download is not left on disk.
    EXPECT_TRUE(std::filesystem::is_empty(setupTemp));
}

// Help > Check while the name server never answers for the update
// server's host: File > Exit ends the program without waiting for the
// lookup, which is left behind on its own thread.
TEST_F(ProgramUpdate, ExitWhileTheUpdateServersLookupHangsDoesNotWaitForIt)
{
    // Lookups for update.test resolve to loopback through HeldLookup, and ScopedEnv sends the
    // check to that host on the server's port.
    HeldLookup names(std::map<std::string, std::string>{{"update.test", "127.0.0.1"}});
    LNCheckUpdate::setLookup([&names](const std::string& host) { return names.lookup(host); });
    ScopedEnv address{"ORV_UPDATE_SERVER", "update.test:" + std::to_string(server.port())};
    // The first lookup is held for up to two minutes, far longer than the test should take.
    names.hold(1, std::chrono::seconds(120));
    start();
    menuCheck();
    ASSERT_TRUE(names.waitUntilHeld(1)) << "the check never looked the server up";
    // If the count of answered lookups is still the same after end(), the close did not wait for
    // the held one.
    const int answered = names.answered();
    main().findChild<QAction*>("miFileExit")->trigger();
    EXPECT_TRUE(main().closedForGood());
    end();
    EXPECT_EQ(names.answered(), answered) << "the close waited for the lookup";
    EXPECT_FALSE(names.overheld());
    names.release();
    // After release, the test spins until the held lookup answers, so its thread is done before
    // names is destroyed.
    while (names.answered() == answered)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Clearing the hook lets later tests use the normal name lookup.
    LNCheckUpdate::setLookup(nullptr);
}

TEST_F(ProgramUpdate, TheOptionArmsTheQuietCheckHalfAMinuteAfterStart)
{
    for (const bool armed : {true, false}) {
        // check_updates decides only whether the timer runs; its thirty-second interval is the
        // same either way.
        f.dir.write("config.ini", std::string("[general]\nload_data=0\nauto_start=0\ncheck_updates=") +
                                      (armed ? "1" : "0") + "\n");
        start();
        EXPECT_EQ(updateTimer()->isActive(), armed);
        EXPECT_EQ(updateTimer()->interval(), 30000);
        EXPECT_FALSE(update().isBusy());
        forms.reset();
    }
}

TEST_F(ProgramUpdate, QuietCheckWithTheServerGoneShowsNothing)
{
    server.stop();
    start();
    // The timer is started by hand and the slot is called directly, to prove that the slot stops
    // the timer.
    updateTimer()->start();
    main().tmrUpdateTimer();
    EXPECT_FALSE(updateTimer()->isActive()) << "one quiet check per start";
    ASSERT_TRUE(waitLong([&] { return !update().isBusy(); }));
    // A zero wait processes events still queued after the check stops being busy, before status
    // and prompts are read.
    QTest::qWait(0);
    EXPECT_EQ(update().updateTask().status(), LNCheckUpdate::kFailed);
    EXPECT_TRUE(f.prompts.shown().empty());
    EXPECT_EQ(main().trayTag(), 0);
    EXPECT_FALSE(update().isVisible());
}

TEST_F(ProgramUpdate, QuietCheckFindingANewerVersionShowsABalloonThatOpensTheWindow)
{
    start();
    QSignalSpy checked(&update(), &TFrmUpdate::updateChecked);
    // Calling the slot directly avoids the half-minute wait of the timer.
    main().tmrUpdateTimer();
    ASSERT_TRUE(checked.wait(30000));
    EXPECT_EQ(update().updateTask().status(), LNCheckUpdate::kNewer);
    EXPECT_EQ(main().trayTag(), 1);
    EXPECT_FALSE(update().isVisible());
    EXPECT_TRUE(f.prompts.shown().empty());

    // An action's balloon: its click leads nowhere.
    main().setTrayTag(0);
    main().trayIconBalloonClick();
    EXPECT_FALSE(update().isVisible());
    // From the tray: the program comes back with the window.
    main().hide();
    main().setTrayTag(1);
    main().trayIconBalloonClick();
    EXPECT_TRUE(update().isVisible());
    EXPECT_TRUE(main().isVisible());
    EXPECT_EQ(update().lblLatestVerV->text(), "1.1.4.1600");
}

TEST_F(ProgramUpdate, MenuCheckReportsNothingNewerAndConnectionErrors)
{
    struct Case
    {
        const char* latest;  // null: the server is gone
        const char* key;
    };
    // The server is stopped only in the second case and stays stopped, so the case that needs it
    // runs first.
    for (const Case& c : {Case {"1.1.3.1550", "UpdateNoUpdates"}, Case {nullptr, "UpdateConnectionError"}}) {
        SCOPED_TRACE(c.key);
        if (c.latest)
            version(c.latest);
        else
            server.stop();
        start();
        // The timer is running before the menu check so the test can show that the menu check
        // stops it.
        updateTimer()->start();
        QSignalSpy checked(&update(), &TFrmUpdate::updateChecked);
        menuCheck();
        EXPECT_FALSE(updateTimer()->isActive()) << "no quiet check after the menu's";
        ASSERT_TRUE(checked.wait(30000));
        const auto messages = f.prompts.shown("message");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, language(c.key));
        EXPECT_FALSE(update().isVisible());
        // Clearing the prompts and dropping the forms gives the next case a fresh start and an
        // exact message count.
        f.prompts.clear();
        forms.reset();
    }
}

TEST_F(ProgramUpdate, TheQuietTickWaitsWhileACheckRuns)
{
    // The stalled version page keeps the menu check busy.
    server.stall("orvversion.html");
    start();
    menuCheck();
    ASSERT_TRUE(waitLong([&] { return update().isBusy(); }));
    updateTimer()->start();
    main().tmrUpdateTimer();
    // A tick during a running check leaves the timer active for a later tick and does not turn the
    // running check quiet.
    EXPECT_TRUE(updateTimer()->isActive());
    EXPECT_FALSE(update().quiet());
}

} // namespace
