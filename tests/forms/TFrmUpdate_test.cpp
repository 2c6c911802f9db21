/*
 * Exercises the update window against the scripted update server that UpdateScene supplies. Each
 * test gets a fresh TFrmUpdate, built after the maintenance log is opened and destroyed before the
 * log is closed, so whatever the window writes on destruction lands in the file the tests read.
 * The helpers drive the usual sequence: startCheck, wait for updateChecked, wait for Download to
 * enable, click it, then wait until downloading() turns false. Each test varies what the server
 * publishes. Results are judged by the task's status, the visible widgets, the server's recorded
 * requests, the log text, runs() and the setup temp directory.
 */
#include "forms/TFrmUpdate.h"

#include "common/LCMaintainLog.h"
#include "support/DialogFixture.h"
#include "update/LNCheckUpdate.h"

#include "ChildProcess.h"
#include "TempDir.h"
#include "UpdateServer.h"
#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

#include <filesystem>
#include <fstream>
#include <cstddef>
#include <memory>
#include <string>

namespace {

class TFrmUpdateTest : public ::testing::Test, protected UpdateScene
{
protected:
    // Order matters here. The application exists before any widget, a scene that is not ready
    // aborts SetUp before a window is made, and the log is open before the window's constructor
    // runs.
    void SetUp() override
    {
        testApplication();
        ASSERT_TRUE(ready());
        useEnvironment();
        LCMaintainLog::instance()->open(work.file("maintain.log"));
        window = std::make_unique<TFrmUpdate>(nullptr, &fixture.language);
    }
    // The window goes first, because its destruction can write to the log and start a downloaded
    // setup; only then is the log closed.
    void TearDown() override
    {
        window.reset();
        LCMaintainLog::instance()->close();
    }

    // Falls back to the key itself when the language has no text for it. For example, an empty
    // getText("UpdateWordInstall") makes this return "UpdateWordInstall".
    QString text(const char* key) const
    {
        const std::string value = fixture.language.getText(key);
        return QString::fromStdString(value.empty() ? key : value);
    }
    // Reads the whole maintenance log into one string; tests call it after resetting the window so
    // that its closing writes are included.
    std::string maintainLog() const
    {
        std::ifstream in(work.file("maintain.log"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Opens the window on a newer version, as the menu's check does, and
    // waits for its page, which enables Download.
    void openOnTheNewVersion()
    {
        // The spy exists before startCheck, so an emission that happens during the call is still
        // counted.
        QSignalSpy checked(window.get(), &TFrmUpdate::updateChecked);
        ASSERT_TRUE(window->startCheck(false));
        ASSERT_TRUE(checked.wait(30000));
        ASSERT_TRUE(window->isVisible());
        // updateChecked comes before the page has loaded, and Download is enabled only once the
        // page is in, so this needs a wait of its own.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->btnUpdate->isEnabled(); }, 30000));
    }
    // Opens the window on a newer version and presses Download once the page is in.
    void download()
    {
        ASSERT_NO_FATAL_FAILURE(openOnTheNewVersion());
        window->btnUpdate->click();
        EXPECT_TRUE(window->downloading());
    }
    // Enter, in the window made active as the window manager does.
    void pressEnter()
    {
        window->activateWindow();
        // The key goes to the window handle, so the window must be active for Enter to reach its
        // default button.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    }
    void waitDownloaded()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->downloading(); }, 30000));
    }

    DialogFixture fixture;
    std::unique_ptr<TFrmUpdate> window;
};

TEST_F(TFrmUpdateTest, MenuCheckShowsTheNewVersionAndItsPage)
{
    QSignalSpy checked(window.get(), &TFrmUpdate::updateChecked);
    ASSERT_TRUE(window->startCheck(false));
    ASSERT_TRUE(checked.wait(30000));
    // A check from the menu (quiet false) must both find the newer version and open the window.
    EXPECT_EQ(window->updateTask().status(), LNCheckUpdate::kNewer);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->lblLatestVerV->text(), "1.1.4.1600");
    EXPECT_EQ(window->lblCurrentVerV->text(), "1.1.3.1550");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->btnUpdate->isEnabled(); }, 30000));
    EXPECT_TRUE(window->page->toPlainText().contains("What is new"));
    EXPECT_FALSE(window->imgProgress->isVisible());
    // requests() is the raw text of what the server received, so these searches match the page
    // request and the exact User-Agent header line, CRLF included.
    EXPECT_NE(server.requests().find("GET /update.html"), std::string::npos);
    EXPECT_NE(server.requests().find("User-Agent: Orvanta\r\n"), std::string::npos);
}

TEST_F(TFrmUpdateTest, QuietChecksShowNoWindow)
{
    struct Case
    {
        bool serverUp;
        int status;
    };
    // The two cases run in this order on one window, because server.stop() is not undone for the
    // second case.
    for (const Case& c : {Case {true, LNCheckUpdate::kNewer}, Case {false, LNCheckUpdate::kFailed}}) {
        if (!c.serverUp)
            server.stop();
        QSignalSpy checked(window.get(), &TFrmUpdate::updateChecked);
        ASSERT_TRUE(window->startCheck(true));
        ASSERT_TRUE(checked.wait(30000));
        // Waits for the task itself before reading its status.
        window->updateTask().wait();
        EXPECT_EQ(window->updateTask().status(), c.status);
        // A quiet check keeps the window hidden whether it finds a newer version or fails.
        EXPECT_TRUE(window->quiet());
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(TFrmUpdateTest, DownloadThenInstallRunsTheSetupOnceAtTheEnd)
{
    // Publishes the setup together with a signature that signer made over it.
    server.publishSetup(setup, signer);
    QSignalSpy completed(window.get(), &TFrmUpdate::downloadCompleted);
    QSignalSpy install(window.get(), &TFrmUpdate::installRequested);
    download();
    waitDownloaded();
    ASSERT_EQ(window->updateTask().status(), LNCheckUpdate::kDownloaded);
    EXPECT_EQ(completed.count(), 1);
    EXPECT_TRUE(window->readyToInstall());
    EXPECT_EQ(window->btnUpdate->text(), text("UpdateWordInstall"));
    EXPECT_FALSE(window->prbDownload->isVisible());
    window->btnUpdate->click();
    EXPECT_EQ(install.count(), 1);
    // The setup is not started while the window lives; destroying the window is what starts it.
    EXPECT_EQ(runs(), "");  // not before the program ends
    window.reset();
    // The run happens outside this process, so runs() is polled for up to 30 seconds.
    ASSERT_TRUE(waitUntil([&] { return !runs().empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(runs(), "/SILENT /RUN\n");
}

TEST_F(TFrmUpdateTest, RefusedSignatureRunsNothingAndSaysWhy)
{
    server.okPage("orvanta-setup", setup);
    // The signature covers the setup with one extra character, so it cannot match the setup that
    // is served.
    server.okPage("orvanta-setup.sig", signer.sign(setup + "#"));
    download();
    waitDownloaded();
    EXPECT_EQ(window->updateTask().status(), LNCheckUpdate::kFailed);
    EXPECT_FALSE(window->readyToInstall());
    // Download stays enabled after a refusal, so the user can try again.
    EXPECT_TRUE(window->btnUpdate->isEnabled());
    EXPECT_EQ(window->lblRefused->text(), text("UpdateSignatureRefused"));
    EXPECT_TRUE(window->lblRefused->isVisible());
    window.reset();
    EXPECT_NE(maintainLog().find("signature refused"), std::string::npos);
    EXPECT_EQ(runs(), "");
    // A refused download leaves no file behind in the setup temp directory.
    EXPECT_TRUE(std::filesystem::is_empty(setupTemp));
}

TEST_F(TFrmUpdateTest, SetupChangedAfterTheDownloadIsNotStarted)
{
    server.publishSetup(setup, signer);
    download();
    waitDownloaded();
    ASSERT_TRUE(window->readyToInstall());
    // Appends to the setup after it passed its check at download time; runInstaller checks it
    // again and must refuse.
    std::ofstream(window->updateTask().setupPath(), std::ios::app) << "echo tampered\n";
    EXPECT_FALSE(window->runInstaller());
    window.reset();
    EXPECT_NE(maintainLog().find("setup not started, signature refused"), std::string::npos);
    EXPECT_EQ(runs(), "");
}

TEST_F(TFrmUpdateTest, ACheckAskedForDuringADownloadChangesNothing)
{
    // Serves a five-byte prefix of the setup and holds the request, so the download stays in
    // progress.
    server.okPage("orvanta-setup", setup.substr(0, 5), 100000);
    server.stall("orvanta-setup");
    download();
    // The quiet timer's check while the download runs.
    EXPECT_FALSE(window->startCheck(true));
    EXPECT_FALSE(window->quiet());
    EXPECT_TRUE(window->updateTask().downloadMode());
    EXPECT_TRUE(window->downloading());
    // Ends the stalled download before TearDown destroys the window.
    window->stopTask();
}

TEST_F(TFrmUpdateTest, CloseDuringADownloadInstallsNothing)
{
    server.okPage("orvanta-setup", setup.substr(0, 5), 100000);
    server.stall("orvanta-setup");
    download();
    // Waits until the progress bar and the speed text show that bytes have arrived, so the close
    // happens mid-transfer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->prbDownload->isVisible() && window->lblSpeed->text().contains("0.10"); }, 30000));
    // What the program's close does before it waits for its threads.
    window->stopTask();
    window.reset();
    EXPECT_EQ(runs(), "");
    // Closing mid-transfer leaves no partial setup in the temp directory.
    EXPECT_TRUE(std::filesystem::is_empty(setupTemp));
}

} // namespace

namespace {

// The buttons were a row of their own: no order of the platform's, and
// Enter did nothing. In the platform's button box Download is the default
// (Enter), Hide the rejecting one (Escape), keeping their names.
TEST_F(TFrmUpdateTest, TheButtonsSitInTheButtonBoxWithEnterDownloadingAndEscapeHiding)
{
    server.publishSetup(setup, signer);
    ASSERT_NO_FATAL_FAILURE(openOnTheNewVersion());
    // The roles are looked up through the buttons' object names, so renaming a button breaks this
    // lookup.
    auto* box = window->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->buttonRole(window->findChild<QPushButton*>("btnCopyURL")), QDialogButtonBox::ActionRole);
    EXPECT_EQ(box->buttonRole(window->findChild<QPushButton*>("btnUpdate")), QDialogButtonBox::AcceptRole);
    EXPECT_EQ(box->buttonRole(window->findChild<QPushButton*>("btnHide")), QDialogButtonBox::RejectRole);

    ASSERT_NO_FATAL_FAILURE(pressEnter());
    EXPECT_TRUE(window->downloading());
    waitDownloaded();
    // After the download, Escape acts on the rejecting button and hides the window.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 30000));
}

} // namespace

namespace {

// Download pressed while a check the timer began still ran started
// nothing, and the window said it was downloading for ever. The download
// starts once that check has ended.
TEST_F(TFrmUpdateTest, DownloadPressedDuringACheckStartsWhenTheCheckEnds)
{
    server.publishSetup(setup, signer);
    ASSERT_NO_FATAL_FAILURE(openOnTheNewVersion());
    // The timer's check, which the server holds after its page until the
    // check's own time-out ends it.
    server.stall("orvversion.html");
    // Counts each occurrence of the version page's path in the recorded requests, which gives the
    // number of checks the server has seen.
    const auto versionRequests = [&] {
        const std::string all = server.requests();
        size_t count = 0;
        for (size_t at = all.find("/orvversion.html"); at != std::string::npos; at = all.find("/orvversion.html", at + 1))
            ++count;
        return count;
    };
    // Exactly one so far: the check made by openOnTheNewVersion.
    ASSERT_EQ(versionRequests(), 1u);
    ASSERT_TRUE(window->startCheck(true));
    // The second request proves the quiet check has reached the stalled server, so the task really
    // is running when Enter is pressed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return versionRequests() == 2; }, 30000));
    ASSERT_EQ(window->updateTask().status(), LNCheckUpdate::kRunning);

    ASSERT_NO_FATAL_FAILURE(pressEnter());
    EXPECT_TRUE(window->downloading());
    // Allows 60 seconds because the held check has to reach its time-out before the download can
    // begin.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->downloading(); }, 60000));
    EXPECT_EQ(window->updateTask().status(), LNCheckUpdate::kDownloaded);
    EXPECT_TRUE(window->readyToInstall());
    // The trailing space matches only the setup's own request path; the request for its ".sig"
    // file does not count.
    EXPECT_NE(server.requests().find("/orvanta-setup "), std::string::npos);
}

} // namespace
