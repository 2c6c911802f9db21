/*
 * Tests the update check and download task against a local UpdateServer. It covers how the version
 * page becomes a status and a version, the exact request sent, connection and lookup failures, the
 * cap on page reads, the address and temporary-folder rules taken from the environment, the
 * download's length and signature checks, and the files a download leaves. Each fixture points
 * TEMP at its own folder, so downloads land where the test can walk them. Runs report their end
 * through posted messages: Posts collects them under a lock, and tests wait on its condition
 * variable for a run's last message before calling wait() and reading the status.
 */
#include "update/LNCheckUpdate.h"

#include "common/LCMaintainLog.h"
#include "update/UpdateAddresses.h"

#include "AccessList.h"
#include "HeldLookup.h"
#include "TempDir.h"
#include "UpdateServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <string>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Collects the task's posts the way the update window's queue would.
struct Posts
{
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<int> messages;
    // Only progress posts set these; they keep the last bytes received and the last total.
    int64_t lastReceived = 0, lastTotal = 0;

    LNCheckUpdate::Receiver receiver()
    {
        return [this](int message, int64_t w, int64_t l) {
            // The receiver is called from the task's thread, so every update happens under the
            // lock.
            std::lock_guard<std::mutex> hold(lock);
            messages.push_back(message);
            if (message == LNCheckUpdate::WM_UPDATE_PROGRESS) {
                lastReceived = w;
                lastTotal = l;
            }
            // notify_all wakes waitFor, which checks its count again under the same lock.
            arrived.notify_all();
        };
    }
    // Waits for the end of a run (a check's or a download's message).
    bool waitFor(int message, size_t count = 1)
    {
        std::unique_lock<std::mutex> hold(lock);
        // Gives up after 60 seconds and returns false rather than hanging the suite.
        return arrived.wait_for(hold, std::chrono::seconds(60), [&] {
            // Counts every such message so far, not only new ones, so callers pass a count above
            // what they saw before.
            return static_cast<size_t>(std::count(messages.begin(), messages.end(), message)) >= count;
        });
    }
};

class LNCheckUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready());
        // Each test gets a fresh folder inside its TempDir as TEMP, so the downloads of different
        // tests never mix.
        std::filesystem::create_directory(setupTemp);
        ::setenv("TEMP", setupTemp.c_str(), 1);
        // The version read from the page is compared against this one.
        task.setCurrentVersion(UpdateAddresses::kUpdateVersion);
    }
    void TearDown() override { ::unsetenv("TEMP"); }

    int run(bool download)
    {
        // The count before this run, so that waitFor looks for one more and a message from an
        // earlier run does not end the wait at once.
        const size_t before = std::count(posts.messages.begin(), posts.messages.end(),
                                         download ? LNCheckUpdate::WM_UPDATE_DOWNLOADED : LNCheckUpdate::WM_UPDATE_CHECKED);
        task.setDownloadMode(download);
        EXPECT_EQ(task.start(), 0);
        EXPECT_TRUE(posts.waitFor(download ? LNCheckUpdate::WM_UPDATE_DOWNLOADED : LNCheckUpdate::WM_UPDATE_CHECKED,
                                  before + 1));
        // The message arrives before the thread has been joined; wait() makes sure status is read
        // after the run has ended.
        task.wait();
        return task.status();
    }

    TempDir temp;
    const std::string setupTemp = temp.file("temp");
    UpdateServer server;
    Posts posts;
    // Declared last, so posts, which the receiver refers to, is built before the task and
    // destroyed after it.
    LNCheckUpdate task {posts.receiver()};
};

struct VersionCase
{
    std::string response;
    int status;
    std::string version;
};

TEST_F(LNCheckUpdateTest, VersionPageGivesTheStatusAndVersion)
{
    const auto ok = [](const std::string& body) {
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + body;
    };
    // Each page is served in turn to the same task. Only a version marker closed by a slash yields
    // a version, and the text after its last '=' is taken, so "a=1.2" gives "1.2". A marker with
    // no closing slash, a slash in place of the '=', or an empty response all fail.
    const std::vector<VersionCase> cases = {
        {ok("<a href=\"http://orvanta.example.org/orvversion=1.1.4.1600/\">get</a>"), 2, "1.1.4.1600"},
        {ok("<a href=\"/orvversion=1.1.3.1550/\">"), 1, "1.1.3.1550"},
        {ok("/orvversion=1.1.3/"), 2, "1.1.3"},
        {ok("/orvversion=a=1.2/"), 2, "1.2"},
        {ok("<p>nothing to see</p>"), 0, ""},
        {ok("/orvversion=1.1.4.1600"), 0, ""},
        {ok("/orvversion/1.1.4/"), 0, ""},
        // Only a 200 counts, whatever the body holds.
        {"HTTP/1.0 404 Not Found\r\n\r\n/orvversion=1.1.4.1600/", 0, ""},
        {"", 0, ""},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.response);
        server.page("orvversion.html", c.response);
        EXPECT_EQ(run(false), c.status);
        // A failed check must say why; its version is not checked.
        if (c.status != 0)
            EXPECT_EQ(task.latestVersion(), c.version);
        else
            EXPECT_FALSE(task.failure().empty());
    }
}

TEST_F(LNCheckUpdateTest, CheckSendsOneHttp10GetWithTheProductAsUserAgent)
{
    server.page("orvversion.html", "HTTP/1.0 200 OK\r\n\r\n/orvversion=1.1.4.1600/");
    ASSERT_EQ(run(false), 2);
    // The request line carries the full URL and there is only a User-Agent header, and exactly one
    // request is sent.
    EXPECT_EQ(server.requests(), "GET http://127.0.0.1:" + std::to_string(server.port())
                                     + "/orvversion.html HTTP/1.0\r\nUser-Agent: Orvanta\r\n\r\n");
}

TEST_F(LNCheckUpdateTest, CheckWithoutServerFailsAndIsLogged)
{
    TempDir logFolder;
    // Opened so that the connection failure's log line can be read back after the log is closed.
    LCMaintainLog::instance()->open(logFolder.file("maintain.log"));
    // With the server stopped, the connect fails, giving status 0 and the failure text below.
    server.stop();
    EXPECT_EQ(run(false), 0);
    EXPECT_EQ(task.failure(), "can not connect");
    LCMaintainLog::instance()->close();
    EXPECT_NE(logFolder.read("maintain.log").find("can not connect"), std::string::npos);
}

// A name server that never answers holds neither the run past its
// time-out nor a stop: the run ends at once when stopped (a close of the
// program waits for it), leaving the lookup behind on its own thread.
TEST_F(LNCheckUpdateTest, AHungLookupOfTheServerNeverHoldsTheRunOrItsStop)
{
    server.page("orvversion.html", "HTTP/1.0 200 OK\r\n\r\n/orvversion=1.1.4.1600/");
    // The lookup maps the host to the loopback address, so only the hold decides whether it
    // answers.
    HeldLookup lookup(std::map<std::string, std::string>{{"update.example", "127.0.0.1"}});
    LNCheckUpdate::setLookup([&lookup](const std::string& host) { return lookup.lookup(host); });
    ::setenv("ORV_UPDATE_SERVER", ("update.example:" + std::to_string(server.port())).c_str(), 1);
    struct Case
    {
        const char* name;
        bool stop;  // else the run's own time-out
    };
    const Case cases[] = {{"stopped", true}, {"timed out", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Posts posts;
        // In the stopped case, an hour's time-out means only stop() can end the run; in the
        // timed-out case, the time-out is one second.
        LNCheckUpdate hung(posts.receiver(), ACE_Time_Value(c.stop ? 3600 : 1));
        hung.setCurrentVersion(UpdateAddresses::kUpdateVersion);
        const int answeredBefore = lookup.answered();
        // Holds the lookup for up to 120 seconds, far past the point where either case should end.
        lookup.hold(1, std::chrono::seconds(120));
        ASSERT_EQ(hung.start(), 0);
        ASSERT_TRUE(lookup.waitUntilHeld(1));
        if (c.stop)
            hung.stop();
        ASSERT_TRUE(posts.waitFor(LNCheckUpdate::WM_UPDATE_CHECKED));
        EXPECT_EQ(hung.wait(), 0);
        EXPECT_EQ(hung.status(), LNCheckUpdate::kFailed);
        EXPECT_EQ(hung.failure(), "can not set address");
        // Still held: the run did not wait for it.
        EXPECT_EQ(lookup.answered(), answeredBefore);
        EXPECT_FALSE(lookup.overheld());
        // Released and waited for before the next case, so a late answer from this case is not
        // counted in the next.
        lookup.release();
        while (lookup.answered() == answeredBefore)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A lookup that answers: the run goes on to the server.
    EXPECT_EQ(run(false), LNCheckUpdate::kNewer);
    EXPECT_EQ(task.latestVersion(), "1.1.4.1600");
    ::unsetenv("ORV_UPDATE_SERVER");
    // Restores the default lookup; the variable is cleared too, since later tests share the
    // process.
    LNCheckUpdate::setLookup(nullptr);
}

TEST_F(LNCheckUpdateTest, PageReadsStopAtTheCap)
{
    std::string body = "/orvversion=1.1.4.1600/";
    // The body grows to 5000 bytes past the cap, padded with 'x' after the marker.
    body.resize(LNCheckUpdate::kPageCap + 5000, 'x');
    server.page("orvversion.html", "HTTP/1.0 200 OK\r\n\r\n" + body);
    // httpGet, called directly, returns exactly kPageCap bytes and no more.
    EXPECT_EQ(task.httpGet(UpdateAddresses::kVersionPage, LNCheckUpdate::kPageCap).size(), LNCheckUpdate::kPageCap);
}

TEST(LNCheckUpdateAddress, ServerVariableReplacesTheHostOnly)
{
    ::unsetenv("ORV_UPDATE_SERVER");
    // Without the variable, an address is returned unchanged.
    EXPECT_EQ(LNCheckUpdate::serverAddress(UpdateAddresses::kSetupAddress), UpdateAddresses::kSetupAddress);
    ::setenv("ORV_UPDATE_SERVER", "127.0.0.2:8080", 1);
    EXPECT_EQ(LNCheckUpdate::serverAddress("http://orvanta.example.org/download/orvanta-setup"),
              "http://127.0.0.2:8080/download/orvanta-setup");
    // A port in the given address is replaced as well, and the missing path becomes "/".
    EXPECT_EQ(LNCheckUpdate::serverAddress("http://orvanta.example.org:81"), "http://127.0.0.2:8080/");
    ::unsetenv("ORV_UPDATE_SERVER");
}

TEST(LNCheckUpdateAddress, TemporaryFolderIsTempThenTmpdirThenTmp)
{
    ::setenv("TEMP", "/a", 1);
    ::setenv("TMPDIR", "/b", 1);
    // TEMP wins while it is set, then TMPDIR, then a fixed /tmp.
    EXPECT_EQ(LNCheckUpdate::temporaryFolder(), "/a");
    ::unsetenv("TEMP");
    EXPECT_EQ(LNCheckUpdate::temporaryFolder(), "/b");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(LNCheckUpdate::temporaryFolder(), "/tmp");
}

class LNCheckUpdateDownloadTest : public LNCheckUpdateTest
{
protected:
    void SetUp() override
    {
        LNCheckUpdateTest::SetUp();
        // The task checks signatures against the signer's keyring, named through
        // ORV_UPDATE_KEYRING.
        ASSERT_TRUE(signer.ready());
        ::setenv("ORV_UPDATE_KEYRING", signer.keyring().c_str(), 1);
        setup.resize(1000);
        for (size_t i = 0; i < setup.size(); ++i)
            setup[i] = static_cast<char>(i * 7);
        // Every download case gets a valid signature of the whole setup; only the setup response
        // varies.
        server.okPage("orvanta-setup.sig", signer.sign(setup));
    }
    void TearDown() override
    {
        ::unsetenv("ORV_UPDATE_KEYRING");
        LNCheckUpdateTest::TearDown();
    }
    // Nothing of a refused download is left in the temporary folder.
    bool temporaryFolderEmpty() const
    {
        // Each entry left behind is reported before the emptiness check, naming what stayed.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(setupTemp))
            ADD_FAILURE() << "left: " << entry.path();
        return std::filesystem::is_empty(setupTemp);
    }

    UpdateSigner signer;
    std::string setup;
};

struct DownloadCase
{
    const char* what;
    std::string response;
    int status;
};

TEST_F(LNCheckUpdateDownloadTest, DownloadTable)
{
    const std::string head = "HTTP/1.0 200 OK\r\n";
    // Only a 200 whose Content-Length header, in either letter case, matches the body exactly is
    // accepted. A short body, a long body, a missing length, a zero length and a 404 all fail.
    const std::vector<DownloadCase> cases = {
        {"whole", head + "Content-Length: 1000\r\n\r\n" + setup, 3},
        {"lower-case header", head + "content-length: 1000\r\n\r\n" + setup, 3},
        {"a byte short", head + "Content-Length: 1000\r\n\r\n" + setup.substr(0, 999), 0},
        {"a byte over", head + "Content-Length: 1000\r\n\r\n" + setup + "x", 0},
        {"not found", "HTTP/1.0 404 Not Found\r\nContent-Length: 1000\r\n\r\n" + setup, 0},
        {"no length", head + "\r\n" + setup, 0},
        {"length 0", head + "Content-Length: 0\r\n\r\n" + setup, 0},
    };
    for (const DownloadCase& c : cases) {
        SCOPED_TRACE(c.what);
        server.page("orvanta-setup", c.response);
        ASSERT_EQ(run(true), c.status);
        if (c.status == 3) {
            const std::string path = task.setupPath();
            ASSERT_FALSE(path.empty());
            // The setup sits in a folder of its own, one level inside TEMP.
            EXPECT_EQ(std::filesystem::path(path).parent_path().parent_path(), std::filesystem::path(setupTemp));
            struct stat folder {};
            ASSERT_EQ(::stat(std::filesystem::path(path).parent_path().c_str(), &folder), 0);
            // That folder is open to its owner only.
            EXPECT_EQ(folder.st_mode & 0777, 0700u);
            std::ifstream in(path, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), setup);
            // The last progress post reports all 1000 bytes of a total of 1000.
            EXPECT_EQ(posts.lastReceived, 1000);
            EXPECT_EQ(posts.lastTotal, 1000);
        } else {
            EXPECT_TRUE(task.setupPath().empty());
            EXPECT_TRUE(temporaryFolderEmpty());
            // A failure of length or status is not reported as a refused signature.
            EXPECT_FALSE(task.signatureRefused());
        }
    }
}

TEST_F(LNCheckUpdateDownloadTest, ShortDownloadCanBeRepeated)
{
    // A short body comes first and then the whole one, on the same task, to show that a failed
    // download does not block the next.
    server.okPage("orvanta-setup", setup.substr(0, 999), 1000);
    ASSERT_EQ(run(true), 0);
    EXPECT_EQ(task.failure(), "update file is corrupted");
    server.okPage("orvanta-setup", setup);
    ASSERT_EQ(run(true), 3);
    // An empty string from verifySignature means the file and its .sig pass against the keyring.
    EXPECT_EQ(LNCheckUpdate::verifySignature(task.setupPath(), task.setupPath() + ".sig", signer.keyring()), "");
}

// The window starts a download from the check's last message (Download
// pressed once the check's result is in). That message came while the
// check's thread still counted as running, so the start began nothing on a
// busy machine. The last message of a check and of a download comes once
// the run's thread no longer counts, and a start made on it begins the next
// run at once.
TEST_F(LNCheckUpdateDownloadTest, ARunsLastMessageComesOnceItsThreadHasEnded)
{
    server.page("orvversion.html", "HTTP/1.0 200 OK\r\n\r\n/orvversion=1.1.4.1600/");
    server.okPage("orvanta-setup", setup);
    std::mutex lock;
    std::vector<size_t> runningAtTheEnd;
    // Set after construction; the receiver only reads it once a run posts, which happens after
    // start().
    LNCheckUpdate* self = nullptr;
    const LNCheckUpdate::Receiver record = posts.receiver();
    LNCheckUpdate chained([&](int message, int64_t w, int64_t l) {
        if (message != LNCheckUpdate::WM_UPDATE_PROGRESS) {
            std::lock_guard<std::mutex> hold(lock);
            // thr_count is the task's count of running threads at the moment each end message
            // arrives.
            runningAtTheEnd.push_back(self->thr_count());
        }
        record(message, w, l);
    });
    self = &chained;
    chained.setCurrentVersion(UpdateAddresses::kUpdateVersion);
    ASSERT_EQ(chained.start(), 0);
    ASSERT_TRUE(posts.waitFor(LNCheckUpdate::WM_UPDATE_CHECKED));
    EXPECT_EQ(chained.status(), LNCheckUpdate::kNewer);
    // Started on the message, as the window does, with no wait for the thread.
    chained.setDownloadMode(true);
    // Started straight after the check's message with no wait() in between, so a 0 here shows the
    // check thread no longer counts.
    ASSERT_EQ(chained.start(), 0);
    ASSERT_TRUE(posts.waitFor(LNCheckUpdate::WM_UPDATE_DOWNLOADED));
    EXPECT_EQ(chained.status(), LNCheckUpdate::kDownloaded);
    chained.wait();
    std::lock_guard<std::mutex> hold(lock);
    // Two end messages, the check's and then the download's, each seen with no thread counted.
    EXPECT_EQ(runningAtTheEnd, (std::vector<size_t>{0, 0}));
}

TEST_F(LNCheckUpdateDownloadTest, RefusedSignaturesLeaveNothing)
{
    // Made outside the setup's temporary folder, which must stay empty.
    ::unsetenv("TEMP");
    UpdateSigner stranger;
    ::setenv("TEMP", setupTemp.c_str(), 1);
    ASSERT_TRUE(stranger.ready());
    std::string flipped = setup;
    // One bit of the copy is changed, so its signature does not match the setup that is served.
    flipped[500] ^= 1;
    struct Case
    {
        const char* what;
        std::string signature;  // empty: no ".sig" on the server
    };
    const std::vector<Case> cases = {
        {"one byte flipped", signer.sign(flipped)},
        {"another key", stranger.sign(setup)},
        {"no signature", ""},
        {"garbage", "not a signature"},
    };
    server.okPage("orvanta-setup", setup);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.signature.empty())
            server.remove("orvanta-setup.sig");
        else
            server.okPage("orvanta-setup.sig", c.signature);
        // Each refusal gives status 0, marks the signature refused and leaves the folder empty.
        EXPECT_EQ(run(true), 0);
        EXPECT_TRUE(task.signatureRefused());
        EXPECT_TRUE(task.setupPath().empty());
        EXPECT_TRUE(temporaryFolderEmpty());
    }
}

// The setup is downloaded into the temporary folder, where another user
// could change it between its signature check and its run if the folder
// gave it a default access list or its group's write. Everything the
// download leaves there, found by walking the folder, is the user's alone.
TEST_F(LNCheckUpdateDownloadTest, ADownloadIsTheUsersAloneWhateverItsFolderGives)
{
    server.okPage("orvanta-setup", setup);
    for (const FolderOpenToOthers& how : foldersOpenToOthers()) {
        SCOPED_TRACE(how.name);
        // Opens setupTemp to others in the way `how` names before the download.
        if (!openToOthers(setupTemp, how))
            GTEST_SKIP() << "the file system keeps no access lists";
        ASSERT_EQ(run(true), 3);
        std::size_t found = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(setupTemp)) {
            const std::string path = entry.path().string();
            SCOPED_TRACE(path);
            ++found;
            struct stat st {};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0);
            // Owned by the effective user, with no group or other permission bits; lstat checks
            // the entry itself rather than what a link points to.
            EXPECT_EQ(st.st_uid, ::geteuid());
            EXPECT_EQ(st.st_mode & 077, 0u) << "others may change it";
            EXPECT_TRUE(accessListOf(path).empty()) << "it took its folder's access list";
        }
        // At least three entries, so an empty walk cannot pass.
        EXPECT_GE(found, 3u) << "the folder, the setup and its signature";
        EXPECT_EQ(LNCheckUpdate::verifySignature(task.setupPath(), task.setupPath() + ".sig", signer.keyring()), "");
        // The next download takes the place of this one.
    }
}

TEST_F(LNCheckUpdateDownloadTest, MissingKeyringRefuses)
{
    ::setenv("ORV_UPDATE_KEYRING", temp.file("none.gpg").c_str(), 1);
    server.okPage("orvanta-setup", setup);
    EXPECT_EQ(run(true), 0);
    EXPECT_TRUE(task.signatureRefused());
}

TEST_F(LNCheckUpdateDownloadTest, StopEndsAStalledDownloadAndKeepsNothing)
{
    // Ten bytes are served of a declared 1000, and the stall keeps the download from ending by
    // itself.
    server.okPage("orvanta-setup", setup.substr(0, 10), 1000);
    server.stall("orvanta-setup");
    Posts own;
    {
        // Waits far longer than the test may take: only stop() ends it.
        LNCheckUpdate stalled(own.receiver(), ACE_Time_Value(3600, 0));
        stalled.setDownloadMode(true);
        ASSERT_EQ(stalled.start(), 0);
        // The first progress post shows that the download is under way.
        ASSERT_TRUE(own.waitFor(LNCheckUpdate::WM_UPDATE_PROGRESS));
        EXPECT_EQ(stalled.start(), 1);  // still running: nothing started
        stalled.stop();
        stalled.wait();
        EXPECT_EQ(stalled.status(), 0);
        // A stop is reported as a failure of its own, with status 0.
        EXPECT_EQ(stalled.failure(), "download stopped");
    }
    // Checked after the task has been destroyed at the end of the block, so nothing partial
    // outlives it.
    EXPECT_TRUE(temporaryFolderEmpty());
}

} // namespace
