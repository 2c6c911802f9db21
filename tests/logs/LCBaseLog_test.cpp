#include "platform/AtomicFile.h"
#include "logs/LCActionLog.h"
#include "logs/LCMonitorLog.h"
#include "common/LCMaintainLog.h"
#include "common/LCOptions.h"
#include "AsUser.h"
#include "LogTestSupport.h"
#include "SmallDisk.h"
#include "TempDir.h"
#include "TextCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class LogFixture : public ::testing::Test
{
protected:
    LogFixture() : options(dir.path())
    {
        options.loadOptions();  // defaults: no "config.ini" in the folder
        options.setString("log_monitor_format", "%ID%:%RESULT%");
        log.setFileName(dir.file("net.log"));
    }

    void addRecords(int count, int firstId = 1)
    {
        for (int i = 0; i < count; ++i)
            log.add(monitorRecord(firstId + i, 1, "web", "gateway", "r" + std::to_string(firstId + i)));
    }

    TempDir dir;
    LCOptions options;
    LCMonitorLog log{&options};
};

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(LogFixture, TenthAdditionAppendsTenLines)
{
    addRecords(9);
    EXPECT_FALSE(fs::exists(dir.file("net.log")));
    addRecords(1, 10);
    const auto lines = fileLines(dir.file("net.log"));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "1:r1");
    EXPECT_EQ(lines.back(), "10:r10");
    EXPECT_EQ(log.pendingCount(), 0u);
    EXPECT_EQ(log.size(), 10u);
}

TEST_F(LogFixture, FinalSaveWritesOnlyRecordsNotYetWritten)
{
    addRecords(13);  // ten flushed, three pending
    log.save(0);
    log.save(0);
    const auto lines = fileLines(dir.file("net.log"));
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[10], "11:r11");
}

// The file cannot be written for a while (its folder is missing, as when
// descriptors or disk run out): nothing written since is lost once it can.
TEST_F(LogFixture, RecordsOfAFailedWriteReachTheFileLater)
{
    struct Case
    {
        const char* name;
        int failing;      // records added while the file cannot be written
        int afterwards;   // records added once it can
        bool closeSave;   // then the close save
    };
    const Case cases[] = {
        {"a failed append, then a good one", 10, 10, false},
        {"failed appends, then the close save", 25, 0, true},
        {"past the limit while failing", 70, 0, true},
    };
    // The log's retry clock, moved on past the retry pace once the file
    // can be written (shared, so it outlives this body).
    const auto retryNow = std::make_shared<LCMonitorLog::SteadyClock::time_point>();
    log.setRetryClock([retryNow] { return *retryNow; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.file("logs"));
        log.clear();
        log.setLimit(50);
        log.setFileName(dir.file("logs/net.log"));
        addRecords(c.failing);
        ASSERT_FALSE(fs::exists(dir.file("logs/net.log")));
        fs::create_directory(dir.file("logs"));
        *retryNow += LCMonitorLog::kRetryPace;
        addRecords(c.afterwards, c.failing + 1);
        if (c.closeSave)
            log.save(0);
        const auto lines = fileLines(dir.file("logs/net.log"));
        const int total = c.failing + c.afterwards;
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(total));
        for (int i = 0; i < total; ++i)
            EXPECT_EQ(lines[static_cast<std::size_t>(i)], std::to_string(i + 1) + ":r" + std::to_string(i + 1));
        EXPECT_EQ(log.pendingCount(), 0u);
    }
}

TEST_F(LogFixture, StyleOptionChoosesTheWriter)
{
    struct Case { int style; const char* firstLine; };
    const Case cases[] = {{0, "1:r1"}, {1, "<html>"}, {2, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"}, {7, "1:r1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        fs::remove(dir.file("net.log"));
        log.clear();
        options.setInt("log_style", c.style);
        addRecords(10);
        const auto lines = fileLines(dir.file("net.log"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.firstLine);
    }
}

TEST_F(LogFixture, MarkupStylesRewriteEveryRecordHeld)
{
    options.setInt("log_style", 2);
    addRecords(25);  // two flushes; the file must hold all 25, not the last 10
    std::string xml;
    ASSERT_TRUE(platform::readWholeFile(dir.file("net.log"), xml));
    std::size_t records = 0;
    for (std::size_t at = xml.find("<record>"); at != std::string::npos; at = xml.find("<record>", at + 1))
        ++records;
    EXPECT_EQ(records, 20u);
    log.save(0);
    ASSERT_TRUE(platform::readWholeFile(dir.file("net.log"), xml));
    EXPECT_NE(xml.find("<result>r25</result>"), std::string::npos);
}

// HTML and XML files grow like the text file: records the log no longer
// holds in memory stay in the file, which stays well formed.
TEST_F(LogFixture, MarkupFilesKeepEveryRecordBeyondTheLimit)
{
    struct Case
    {
        int style;
        const char* row;  // one per record in the file
        bool html;
    };
    const Case cases[] = {{LCMonitorLog::Html, "<tr class=\"green_row\">", true},
                          {LCMonitorLog::Xml, "<record>", false}};
    options.setString("current_dir", std::string(ORV_SOURCE_DIR) + "/programfolder/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        fs::remove(dir.file("net.log"));
        log.clear();
        log.setLimit(50);
        options.setInt("log_style", c.style);
        addRecords(123);
        log.save(0);
        const std::string text = dir.read("net.log");
        EXPECT_EQ(occurrences(text, c.row), 123u);
        const std::size_t first = text.find(c.html ? ">r1<" : "<result>r1</result>");
        const std::size_t last = text.find(c.html ? ">r123<" : "<result>r123</result>");
        ASSERT_NE(first, std::string::npos);
        ASSERT_NE(last, std::string::npos);
        EXPECT_LT(first, last);
        EXPECT_EQ(occurrences(text, c.html ? "</html>" : "</log>"), 1u);
        if (xmllintAvailable()) {
            std::string report;
            EXPECT_TRUE(xmllintAccepts(dir.file("net.log"), c.html, &report)) << report;
        }
    }
}

TEST_F(LogFixture, LogWithoutFileNameNeverTouchesDisk)
{
    log.setFileName("");
    for (int style : {0, 1, 2}) {
        options.setInt("log_style", style);
        addRecords(30);
        log.save(0);
    }
    EXPECT_TRUE(folderEntries(dir.path()).empty());
}

TEST_F(LogFixture, TextWriteAskedForMoreThanHeldWritesNothing)
{
    log.setFileName("");
    addRecords(3);
    EXPECT_FALSE(log.writeTextFile(dir.file("export.txt"), 4));
    EXPECT_FALSE(fs::exists(dir.file("export.txt")));
    EXPECT_TRUE(log.writeTextFile(dir.file("export.txt"), 3));
    EXPECT_EQ(fileLines(dir.file("export.txt")).size(), 3u);
}

// Records not yet written stay while the file cannot be written, but not
// without end: past the log's hold the oldest go all the same, so a log file
// that never comes back cannot take the program's memory.
TEST_F(LogFixture, WhileTheFileCannotBeWrittenTheLogStaysWithinItsHold)
{
    log.setLimit(50);
    log.setPendingHold(100);
    log.setFileName(dir.file("missing/net.log"));
    std::size_t most = 0;
    for (int i = 1; i <= 300; ++i) {
        addRecords(1, i);
        most = std::max(most, log.size());
    }
    EXPECT_LE(most, 100u);
    EXPECT_GT(most, 50u);  // pending records were kept past the limit first
    EXPECT_EQ(log.snapshot().back().value("ID"), "300");
    EXPECT_FALSE(fs::exists(dir.file("missing/net.log")));
}

TEST_F(LogFixture, TrimKeepsTheLogBounded)
{
    struct Case { std::size_t limit; int adds; std::size_t after; std::size_t most; };  // after: when adds = limit + 1
    const Case cases[] = {
        // The add that brings the log to limit + 1 trims it at once.
        {50, 51, 41, 50},  // the action log's limit: ten erased
        {1000, 1001, 801, 1000},
        {1000, 2500, 0, 1000},
    };
    log.setFileName("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        log.clear();
        log.setLimit(c.limit);
        std::size_t most = 0;
        for (int i = 0; i < c.adds; ++i) {
            addRecords(1, i + 1);
            most = std::max(most, log.size());
        }
        EXPECT_EQ(most, c.most);
        if (c.adds == static_cast<int>(c.limit) + 1) {
            EXPECT_EQ(log.size(), c.after);
        }
        const auto records = log.snapshot();
        EXPECT_EQ(records.back().value("ID"), std::to_string(c.adds));  // the newest always stays
    }
}

TEST_F(LogFixture, NewRecordCountFollowsAddsAndTrims)
{
    log.setFileName("");
    log.setLimit(50);
    addRecords(3);
    auto fresh = log.takeNewRecords();
    ASSERT_EQ(fresh.size(), 3u);
    EXPECT_EQ(fresh.front().value("ID"), "1");
    EXPECT_EQ(log.newRecordCount(), 0u);
    addRecords(60, 4);
    EXPECT_EQ(log.newRecordCount(), log.size());  // never more than the records held
}

TEST_F(LogFixture, SaveAndClearWritesPendingThenEmpties)
{
    addRecords(14);
    log.saveAndClear();
    EXPECT_EQ(fileLines(dir.file("net.log")).size(), 14u);
    EXPECT_EQ(log.size(), 0u);
    EXPECT_EQ(log.pendingCount(), 0u);
    EXPECT_EQ(log.newRecordCount(), 0u);
}

class ArchiveFixture : public LogFixture
{
protected:
    ArchiveFixture()
    {
        options.setInt("log_archive_limit", 0);
        options.setString("log_archive_folder", dir.file("old"));  // no trailing "/"
        // 14:07 on 5 March 2010, local time, whatever the zone.
        std::tm tm{};
        tm.tm_year = 110;
        tm.tm_mon = 2;
        tm.tm_mday = 5;
        tm.tm_hour = 14;
        tm.tm_min = 7;
        tm.tm_sec = 30;
        tm.tm_isdst = -1;
        const auto when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
        log.setClock([when] { return when; });
    }
};

TEST_F(ArchiveFixture, ArchivesInTheSameMinuteKeepBothContents)
{
    addRecords(10);
    // Emptied, not removed: the log's attributes stay with its name.
    EXPECT_EQ(fs::file_size(dir.file("net.log")), 0u);
    addRecords(10, 11);
    addRecords(10, 21);
    EXPECT_EQ(folderEntries(dir.file("old")),
              (std::vector<std::string>{"05-03-2010 (14h 07m) (2).log", "05-03-2010 (14h 07m) (3).log",
                                        "05-03-2010 (14h 07m).log"}));
    EXPECT_EQ(fileLines(dir.file("old/05-03-2010 (14h 07m).log")).front(), "1:r1");
    EXPECT_EQ(fileLines(dir.file("old/05-03-2010 (14h 07m) (2).log")).front(), "11:r11");
    EXPECT_EQ(fileLines(dir.file("old/05-03-2010 (14h 07m) (3).log")).front(), "21:r21");
}

// Archived at every save, each archive holds the records written since the
// last one: together they hold every record once, in every style.
TEST_F(ArchiveFixture, ArchivesTogetherHoldEveryRecordOnce)
{
    options.setString("current_dir", std::string(ORV_SOURCE_DIR) + "/programfolder/");
    struct Case
    {
        int style;
        const char* row;
    };
    const Case cases[] = {{LCMonitorLog::Text, ":r"}, {LCMonitorLog::Html, "<tr class="}, {LCMonitorLog::Xml, "<record>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        fs::remove_all(dir.file("old"));
        log.clear();
        options.setInt("log_style", c.style);
        addRecords(30);
        std::size_t rows = 0;
        std::size_t archives = 0;
        for (const std::string& name : folderEntries(dir.file("old"))) {
            if (fs::is_directory(dir.file("old/" + name)))
                continue;
            ++archives;
            rows += occurrences(dir.read("old/" + name), c.row);
        }
        EXPECT_EQ(archives, 3u);
        EXPECT_EQ(rows, 30u);
    }
}

// HTML archives were named ".log" and their folder had no style sheet: a
// browser showed neither the page's look nor its logo. Each archive keeps
// the ending of its style, and an HTML archive's folder has every file of
// the program's "elements" folder, as the log's folder has.
TEST_F(ArchiveFixture, AnArchiveOpensAsItsLogDid)
{
    const std::string programFolder = std::string(ORV_SOURCE_DIR) + "/programfolder/";
    options.setString("current_dir", programFolder);
    struct Case
    {
        int style;
        const char* ending;
        bool elements;
    };
    const Case cases[] = {{LCMonitorLog::Text, ".log", false}, {LCMonitorLog::Html, ".html", true},
                          {LCMonitorLog::Xml, ".xml", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        fs::remove_all(dir.file("old"));
        log.clear();
        options.setInt("log_style", c.style);
        addRecords(10);
        EXPECT_TRUE(fs::exists(dir.file(std::string("old/05-03-2010 (14h 07m)") + c.ending)));
        EXPECT_EQ(fs::exists(dir.file("old/elements")), c.elements);
        if (!c.elements)
            continue;
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(programFolder + "elements")) {
            if (!entry.is_regular_file())
                continue;
            ++files;
            const std::string name = entry.path().filename().string();
            std::string original;
            ASSERT_TRUE(platform::readWholeFile(entry.path().string(), original));
            EXPECT_EQ(dir.read("old/elements/" + name), original) << name;
        }
        EXPECT_GT(files, 0u);
    }
}

TEST_F(ArchiveFixture, LogStaysWhenTheArchiveCannotBeWritten)
{
    // A plain file where a folder above it should be: it cannot be made.
    dir.write("plain", "x");
    options.setString("log_archive_folder", dir.file("plain/parent/old/"));
    addRecords(10);
    EXPECT_EQ(fileLines(dir.file("net.log")).size(), 10u);
    // A plain file where the folder should be: the copy cannot be made.
    dir.write("blocked", "x");
    options.setString("log_archive_folder", dir.file("blocked"));
    addRecords(10, 11);
    EXPECT_EQ(fileLines(dir.file("net.log")).size(), 20u);
}

// An archive folder whose parent was missing was never made: every save
// said so in maintain.log, and the log grew past its limit.
TEST_F(ArchiveFixture, TheArchiveFolderIsMadeWithTheFoldersMissingAboveIt)
{
    options.setString("log_archive_folder", dir.file("missing/parent/old/"));
    addRecords(10);
    EXPECT_EQ(folderEntries(dir.file("missing/parent/old")).size(), 1u);
    EXPECT_EQ(fileLines(dir.file("net.log")).size(), 0u) << "the log was archived";
}

// Root's run archived the service user's log into a folder of root's the
// service user had named, filling it with that user's files.
TEST_F(ArchiveFixture, RootMakesNoArchiveOfAnotherUserInAFolderThatUserMayNotWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    constexpr uid_t kUser = 4242;
    struct Case
    {
        const char* name;
        uid_t folderOwner;
        mode_t folderMode;
        bool archived;
    };
    const Case cases[] = {{"root's folder", 0, 0755, false},
                          {"the user's folder", kUser, 0755, true},
                          {"a folder everybody may write", 0, 01777, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.file("old"));
        fs::remove(dir.file("net.log"));
        dir.write("net.log", "");
        ASSERT_EQ(::chown(dir.file("net.log").c_str(), kUser, kUser), 0);
        fs::create_directory(dir.file("old"));
        ASSERT_EQ(::chown(dir.file("old").c_str(), c.folderOwner, 0), 0);
        ASSERT_EQ(::chmod(dir.file("old").c_str(), c.folderMode), 0);
        addRecords(10);
        EXPECT_EQ(folderEntries(dir.file("old")).size(), c.archived ? 1u : 0u);
        EXPECT_EQ(fileLines(dir.file("net.log")).size(), c.archived ? 0u : 10u) << "the log keeps its records";
    }
}

// An archive folder that could not be made (or a copy that could not be
// written) was said in the maintain log at every save, however long it
// lasted. It is said once per spell of failure, and that archives are made
// again is said too; a second spell is said again.
TEST_F(ArchiveFixture, AnArchiveFailureIsSaidOncePerSpell)
{
    TempDir outer;
    LCMaintainLog maintain;
    maintain.open(outer.file("maintain.log"));
    std::vector<std::string> said;
    log.setReporter([&](const std::string& text) { said.push_back(text); });
    dir.write("plain", "x");
    const std::string failing = "The log file \"" + dir.file("net.log") +
                                "\" cannot be archived; it keeps its records and grows until it can be.";
    const std::string again = "The log file \"" + dir.file("net.log") + "\" is archived again.";
    struct Spell
    {
        const char* name;
        std::string folder;  // where the archives cannot be made
    };
    const Spell spells[] = {{"a file above the folder", dir.file("plain/old/")}, {"a file at the folder", dir.file("plain")}};
    int id = 1;
    for (const Spell& spell : spells) {
        SCOPED_TRACE(spell.name);
        said.clear();
        const std::size_t before = outer.read("maintain.log").size();
        options.setString("log_archive_folder", spell.folder);
        for (int save = 0; save < 4; ++save, id += 10)
            addRecords(10, id);
        EXPECT_EQ(fileLines(dir.file("net.log")).size(), 40u) << "the log keeps its records";
        EXPECT_EQ(said, std::vector<std::string>{failing});
        const std::string lines = outer.read("maintain.log").substr(before);
        EXPECT_EQ(occurrences(lines, "\n"), 2u) << "why, and that it is so, once: " << lines;
        EXPECT_EQ(occurrences(lines, spell.folder), 1u) << lines;

        options.setString("log_archive_folder", dir.file("old"));
        addRecords(10, id);
        id += 10;
        EXPECT_EQ(fileLines(dir.file("net.log")).size(), 0u) << "archived";
        addRecords(10, id);
        id += 10;
        EXPECT_EQ(said, (std::vector<std::string>{failing, again}));
    }
    maintain.close();
}

// Run as root, the HTML archive copied the program folder's "elements"
// files into the archive folder, whatever they were: a file only root may
// read, or a link to one, became readable to whoever reads the archives,
// and a link in the folder's place was followed anywhere. Only files
// everybody may read are copied, and nothing goes into a folder where the
// archive itself may not be made.
TEST_F(ArchiveFixture, RootCopiesOnlyStyleFilesEverybodyMayRead)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    options.setInt("log_style", LCMonitorLog::Html);
    TempDir program;
    fs::create_directory(program.file("elements"));
    program.write("elements/style.css", "/* style */");
    ASSERT_EQ(::chmod(program.file("elements/style.css").c_str(), 0644), 0);
    program.write("elements/secret.txt", "root's alone");
    ASSERT_EQ(::chmod(program.file("elements/secret.txt").c_str(), 0600), 0);
    program.write("shadow", "root's alone too");
    ASSERT_EQ(::chmod(program.file("shadow").c_str(), 0600), 0);
    fs::create_symlink(program.file("shadow"), program.file("elements/linked.txt"));
    // A program folder whose "elements" is a link to the folder above.
    TempDir linked;
    fs::create_directory_symlink(program.path(), linked.file("elements"));
    struct Case
    {
        const char* name;
        std::string programFolder;
        std::vector<std::string> copied;
    };
    const Case cases[] = {{"root-only files and links to them", program.path() + "/", {"style.css"}},
                          {"a linked elements folder", linked.path() + "/", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.file("old"));
        fs::remove_all(dir.file("elements"));
        fs::remove(dir.file("net.log"));
        log.clear();
        options.setString("current_dir", c.programFolder);
        addRecords(10);
        ASSERT_TRUE(fs::exists(dir.file("old/05-03-2010 (14h 07m).html"))) << "archived";
        EXPECT_EQ(folderEntries(dir.file("old/elements")), c.copied);
        EXPECT_EQ(folderEntries(dir.file("elements")), c.copied) << "the log's own folder alike";
        if (!c.copied.empty()) {
            EXPECT_EQ(dir.read("old/elements/style.css"), "/* style */");
        }
    }

    // The service user's log, named into a folder of root's that user may
    // not write: neither the archive nor its elements are made there.
    constexpr uid_t kUser = 4242;
    fs::remove_all(dir.file("old"));
    fs::remove(dir.file("net.log"));
    log.clear();
    options.setString("current_dir", program.path() + "/");
    options.setInt("log_archive_limit", 1 << 20);
    addRecords(10);
    ASSERT_EQ(::chown(dir.file("net.log").c_str(), kUser, kUser), 0);
    fs::create_directory(dir.file("old"));
    ASSERT_EQ(::chmod(dir.file("old").c_str(), 0755), 0);
    options.setInt("log_archive_limit", 0);
    addRecords(10, 11);
    EXPECT_EQ(folderEntries(dir.file("old")), std::vector<std::string>{});
}

// Run as root, a user who owns the folder of a log or of its archives put a
// link at its "elements" to a folder only root may write: root made the
// style files there, with every other file of the program's "elements"
// (one of that user's choosing among them). The style files go only into
// an "elements" folder that is no link and that the log's user may write,
// and only the style files the program ships.
TEST_F(ArchiveFixture, RootMakesStyleFilesOnlyInAnElementsFolderTheLogsUserMayWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    constexpr uid_t kUser = 4242;
    options.setInt("log_style", LCMonitorLog::Html);
    TempDir program;
    fs::create_directory(program.file("elements"));
    for (const char* name : {"style.css", "logo.png", "evil"}) {
        program.write(std::string("elements/") + name, std::string("/* ") + name + " */");
        ASSERT_EQ(::chmod(program.file(std::string("elements/") + name).c_str(), 0644), 0);
    }
    options.setString("current_dir", program.slashed());
    TempDir rootOnly;
    ASSERT_EQ(::chmod(rootOnly.path().c_str(), 0755), 0);
    enum Target { Link, RootsFolder, Own };
    struct Case
    {
        const char* name;
        bool archive;  // else the HTML log's own folder
        Target target;
    };
    const Case cases[] = {{"a link at the archive folder's elements", true, Link},
                          {"a folder of root's as the archive folder's elements", true, RootsFolder},
                          {"the archive folder's own elements", true, Own},
                          {"a link at the log folder's elements", false, Link},
                          {"a folder of root's as the log folder's elements", false, RootsFolder},
                          {"the log folder's own elements", false, Own}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir user;
        ASSERT_EQ(::chown(user.path().c_str(), kUser, kUser), 0);
        ASSERT_EQ(::chmod(user.path().c_str(), 0755), 0);
        fs::create_directory(user.file("old"));
        ASSERT_EQ(::chown(user.file("old").c_str(), kUser, kUser), 0);
        const std::string target = user.file(c.archive ? "old/elements" : "elements");
        if (c.target == Link) {
            fs::create_directory_symlink(rootOnly.path(), target);
            ASSERT_EQ(::lchown(target.c_str(), kUser, kUser), 0);
        } else if (c.target == RootsFolder) {
            fs::create_directory(target);
            ASSERT_EQ(::chmod(target.c_str(), 0755), 0);
        }
        options.setString("log_archive_folder", user.file("old"));
        options.setInt("log_archive_limit", c.archive ? 0 : 1 << 20);
        log.clear();
        log.setFileName(user.file("net.log"));
        addRecords(10);
        struct stat st {};
        ASSERT_EQ(::stat(user.file("net.log").c_str(), &st), 0);
        ASSERT_EQ(st.st_uid, kUser) << "the log is the folder owner's";
        if (c.archive) {
            EXPECT_EQ(folderEntries(user.file("old")).size(), 2u) << "archived, beside its elements";
        }
        EXPECT_EQ(folderEntries(rootOnly.path()), std::vector<std::string>{});
        if (c.target == Link)
            continue;
        EXPECT_EQ(folderEntries(target),
                  c.target == Own ? (std::vector<std::string>{"logo.png", "style.css"}) : std::vector<std::string>{});
        if (c.target == Own) {
            ASSERT_EQ(::stat((target + "/style.css").c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kUser) << "made for the log's user";
            EXPECT_EQ(user.read(c.archive ? "old/elements/style.css" : "elements/style.css"), "/* style.css */");
        }
    }
}

// A link in the program's "elements" folder to a file everybody may read by
// its mode, inside a folder only root may enter: root followed it and
// copied the file beside the log, for its user to read. A link there is no
// style file the program ships: it is never followed; and run as root a
// file only root may read is not copied either.
TEST_F(LogFixture, AStyleFileThatIsALinkIsNotCopied)
{
    options.setInt("log_style", LCMonitorLog::Html);
    TempDir program;
    fs::create_directory(program.file("elements"));
    options.setString("current_dir", program.slashed());
    TempDir hidden;  // only its owner may enter it
    ASSERT_EQ(::chmod(hidden.path().c_str(), 0700), 0);
    hidden.write("secret.txt", "private data");
    ASSERT_EQ(::chmod(hidden.file("secret.txt").c_str(), 0644), 0);
    TempDir open;
    ASSERT_EQ(::chmod(open.path().c_str(), 0755), 0);
    open.write("plain.css", "/* anybody's */");
    ASSERT_EQ(::chmod(open.file("plain.css").c_str(), 0644), 0);
    struct Case
    {
        const char* name;
        std::string link;  // where the program's style.css leads; none: a file of `mode`
        mode_t mode;
        bool copied;
    };
    const bool root = ::geteuid() == 0;
    const Case cases[] = {{"a file everybody may read", "", 0644, true},
                          {"a link into a folder only its owner may enter", hidden.file("secret.txt"), 0, false},
                          {"a link to a file everybody may reach", open.file("plain.css"), 0, false},
                          {"a file only its owner may read", "", 0600, !root}};
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string style = program.file("elements/style.css");
        fs::remove(style);
        if (c.link.empty()) {
            program.write("elements/style.css", "/* shipped */");
            ASSERT_EQ(::chmod(style.c_str(), c.mode), 0);
        } else {
            fs::create_symlink(c.link, style);
        }
        fs::remove_all(dir.file("elements"));
        fs::remove(dir.file("net.log"));
        log.clear();
        addRecords(10, id);
        id += 10;
        ASSERT_TRUE(fs::exists(dir.file("net.log")));
        EXPECT_EQ(folderEntries(dir.file("elements")),
                  c.copied ? std::vector<std::string>{"style.css"} : std::vector<std::string>{});
        if (c.copied) {
            EXPECT_EQ(dir.read("elements/style.css"), "/* shipped */");
        }
    }
}

TEST_F(ArchiveFixture, FileBelowTheSizeLimitStays)
{
    options.setInt("log_archive_limit", 1);  // one kilobyte; ten short lines are less
    addRecords(10);
    EXPECT_TRUE(fs::exists(dir.file("net.log")));
    EXPECT_FALSE(fs::exists(dir.file("old")));
}

TEST_F(LogFixture, HtmlLogCopiesElementsButKeepsTheUsersOwn)
{
    options.setString("current_dir", std::string(ORV_SOURCE_DIR) + "/programfolder/");
    options.setInt("log_style", 1);
    fs::create_directory(dir.file("elements"));
    dir.write("elements/style.css", "/* mine */");
    addRecords(10);
    EXPECT_EQ(dir.read("elements/style.css"), "/* mine */");
    std::string logo, copied;
    ASSERT_TRUE(platform::readWholeFile(std::string(ORV_SOURCE_DIR) + "/programfolder/elements/logo.png", logo));
    ASSERT_TRUE(platform::readWholeFile(dir.file("elements/logo.png"), copied));
    EXPECT_EQ(copied, logo);
    const std::string html = dir.read("net.log");
    EXPECT_NE(html.find("href=\"elements/style.css\""), std::string::npos);
    EXPECT_NE(html.find("<img src=\"elements/logo.png\""), std::string::npos);
    EXPECT_NE(html.find("<p class=\"company\">Generated by Orvanta.<br>"), std::string::npos);
}

TEST_F(LogFixture, HostileNamesGiveWellFormedFiles)
{
    if (!xmllintAvailable())
        GTEST_SKIP() << "xmllint is not installed";
    const std::string names[] = {"R&D", "a < b", "x > y", "]]>", "<!-- -->", "Zürich", std::string("bad\xFF\x01"),
                                 "&amp;", "%TIME_STAMP%"};
    for (const auto& name : names)
        log.add(monitorRecord(1, 2, name, name, "status <" + name + ">"));
    LCActionLog actions(&options);
    for (const auto& name : names)
        actions.add(actionRecord(name, "<" + name));

    struct Case { const char* file; bool html; bool action; };
    const Case cases[] = {{"m.xml", false, false}, {"a.xml", false, true}, {"m.html", true, false},
                          {"a.html", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.file(c.file);
        const int style = c.html ? LCMonitorLog::Html : LCMonitorLog::Xml;
        ASSERT_TRUE(c.action ? actions.exportAll(style, path) : log.exportAll(style, path));
        std::string report;
        EXPECT_TRUE(xmllintAccepts(path, c.html, &report)) << report;
        EXPECT_NE(dir.read(c.file).find("Zürich"), std::string::npos);
    }
}

namespace {

std::vector<std::string> notOwnedBy(const std::string& folder, uid_t uid)
{
    std::vector<std::string> foreign;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) == 0 && st.st_uid != uid)
            foreign.push_back(entry.path().string());
    }
    return foreign;
}

} // namespace

// Root's run in the service user's folder left root's logs, archive folder,
// archives and style files behind, which the service could then neither
// extend nor archive.
TEST_F(ArchiveFixture, ARunAsRootLeavesEveryLogFileTheFolderOwners)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
    options.setString("current_dir", std::string(ORV_SOURCE_DIR) + "/programfolder/");
    for (const int style : {LCMonitorLog::Text, LCMonitorLog::Html, LCMonitorLog::Xml}) {
        SCOPED_TRACE(style);
        fs::remove_all(dir.file("old"));
        fs::remove_all(dir.file("elements"));
        log.clear();
        options.setInt("log_style", style);
        options.setInt("log_archive_limit", 1);
        addRecords(10);
        options.setInt("log_archive_limit", 0);
        addRecords(10, 11);
        EXPECT_FALSE(folderEntries(dir.file("old")).empty());
        EXPECT_EQ(notOwnedBy(dir.path(), 65534), std::vector<std::string>{});
    }
}

// A private log (0600, with an attribute) was archived, and the log begun in
// its place was made 0644 without it: anybody could read it from then on.
TEST_F(ArchiveFixture, ALogBegunAfterItsArchiveIsAsPrivateAsTheArchivedOne)
{
    options.setString("current_dir", std::string(ORV_SOURCE_DIR) + "/programfolder/");
    for (const int style : {LCMonitorLog::Text, LCMonitorLog::Html, LCMonitorLog::Xml}) {
        SCOPED_TRACE(style);
        fs::remove_all(dir.file("old"));
        log.clear();
        options.setInt("log_style", style);
        options.setInt("log_archive_limit", 1 << 20);
        addRecords(10);
        const std::string path = dir.file("net.log");
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        ASSERT_EQ(::setxattr(path.c_str(), "user.orvanta.note", "kept", 4, 0), 0);
        options.setInt("log_archive_limit", 0);
        addRecords(10, 11);
        ASSERT_EQ(fs::file_size(path), 0u);
        options.setInt("log_archive_limit", 1 << 20);
        addRecords(10, 21);
        ASSERT_TRUE(fs::exists(path));
        EXPECT_EQ(fileStat(path).st_mode & 07777, 0600u);
        char note[8] = {};
        EXPECT_EQ(::getxattr(path.c_str(), "user.orvanta.note", note, sizeof note), 4);
        EXPECT_STREQ(note, "kept");
        EXPECT_NE(dir.read("net.log").find("r21"), std::string::npos);
        fs::remove(path);
    }
}

namespace {

// Counts how often the log formats its records for the file: each try to
// save formats every pending record, so this is what an addition costs.
class FormatCountingLog : public LCMonitorLog
{
public:
    using LCMonitorLog::LCMonitorLog;
    int formats = 0;

protected:
    void writeText(std::ostream& out, std::size_t n) override
    {
        ++formats;
        LCMonitorLog::writeText(out, n);
    }
};

// A monitor log on a small disk of its own, with the maintain log beside
// the test (off that disk) to count the tries to write.
struct FullDiskLog
{
    FullDiskLog() : disk(outer.file("small"), 64 * 1024), options(outer.path())
    {
        options.loadOptions();
        options.setString("log_monitor_format", "%ID%:%RESULT%");
        options.setBool("log_archive", false);
        maintain.open(outer.file("maintain.log"));
        log.setLimit(50);
        log.setReporter([this](const std::string& text) { said.push_back(text); });
        log.setRetryClock([this] { return steadyNow; });
        log.setFileName(file());
    }
    ~FullDiskLog() { maintain.close(); }

    // Lets the retry pace pass on the log's own clock.
    void wait() { steadyNow += LCMonitorLog::kRetryPace; }

    std::string file() const { return disk.path() + "/net.log"; }
    void add(int count)
    {
        for (int i = 0; i < count; ++i, ++next)
            log.add(monitorRecord(next, 1, "web", "gateway", "r" + std::to_string(next) + std::string(40, 'x')));
    }
    std::size_t tries() const { return occurrences(outer.read("maintain.log"), "not written"); }
    // The ids in the file, in order; a line cut short is not one.
    std::vector<int> idsInFile() const
    {
        std::vector<int> ids;
        for (const std::string& line : fileLines(file()))
            if (line.size() > 40 && line.compare(line.size() - 40, 40, std::string(40, 'x')) == 0)
                ids.push_back(std::stoi(line.substr(0, line.find(':'))));
        return ids;
    }

    TempDir outer;
    SmallDisk disk;
    LCMaintainLog maintain;
    LCOptions options;
    FormatCountingLog log{&options};
    std::vector<std::string> said;
    int next = 1;
    LCMonitorLog::SteadyClock::time_point steadyNow{};
};

} // namespace

// A full disk: past twice the limit the log dropped its oldest pending
// records, 400 at a time, without a word; a write cut short left half a
// line. Then every ten records tried the save again, each try formatting
// every pending record and writing a "not written" line: with thousands of
// monitors the checks slowed more the longer the disk stayed full, and the
// maintain log flooded. The records wait until space returns, the tries
// keep a pace of their own (additions meanwhile format nothing), the file
// holds whole lines only, why it fails is said once per spell, and that
// the file is written again is said too.
TEST(LCBaseLogFullDisk, RecordsWaitUntilSpaceReturnsWithTriesAtTheirPace)
{
    FullDiskLog f;
    if (!f.disk.ready())
        GTEST_SKIP() << f.disk.why();
    f.add(10);
    ASSERT_EQ(f.idsInFile().size(), 10u);
    f.disk.fill();
    // The file's last page takes some records still; then the disk is full.
    f.add(300);
    const std::vector<int> inFile = f.idsInFile();
    ASSERT_GE(inFile.size(), 10u);
    ASSERT_LT(inFile.size(), 200u) << "the disk was not full";
    EXPECT_EQ(f.log.pendingCount(), 310 - inFile.size()) << "no record is dropped while memory allows";
    EXPECT_EQ(f.tries(), 1u) << "why it fails is said once";
    std::string text;
    ASSERT_TRUE(platform::readWholeFile(f.file(), text));
    EXPECT_EQ(text.back(), '\n') << "a write cut short leaves no half line";
    EXPECT_EQ(occurrences(text, "\n"), inFile.size()) << "a write cut short leaves no half line";
    ASSERT_EQ(f.said.size(), 1u);
    EXPECT_EQ(f.said[0], "The log file \"" + f.file() + "\" cannot be written; its records are kept until it can be.");

    // Within the pace, additions format nothing, however many wait; once
    // it has passed, one addition tries again, once.
    const int formats = f.log.formats;
    f.add(400);
    EXPECT_EQ(f.log.formats, formats) << "an addition within the pace formats nothing";
    for (int spell = 1; spell <= 3; ++spell) {
        f.wait();
        f.add(30);
        EXPECT_EQ(f.log.formats, formats + spell) << "one try per pace, not one per ten records";
    }
    EXPECT_EQ(f.log.pendingCount(), 800 - inFile.size());
    EXPECT_EQ(f.tries(), 1u) << "a failing try again says nothing more";
    EXPECT_EQ(f.said.size(), 1u);

    f.disk.free();
    f.add(10);
    EXPECT_EQ(f.idsInFile(), inFile) << "space back, the next try still waits for its pace";
    f.wait();
    f.add(10);
    std::vector<int> expected(820);
    for (int i = 0; i < 820; ++i)
        expected[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_EQ(f.idsInFile(), expected) << "every record once, in order";
    ASSERT_EQ(f.said.size(), 2u);
    EXPECT_EQ(f.said[1], "The log file \"" + f.file() + "\" is written again.");

    // A second spell is said again, once.
    f.disk.fill();
    f.add(300);
    f.wait();
    f.add(300);
    EXPECT_EQ(f.tries(), 2u);
    EXPECT_EQ(f.said.size(), 3u);
}

// Past its hold the log drops the oldest pending records: how many is said
// once, when the file can be written again, and the count is right.
TEST(LCBaseLogFullDisk, WhatIsDroppedIsSaidOnceWithItsCount)
{
    FullDiskLog f;
    if (!f.disk.ready())
        GTEST_SKIP() << f.disk.why();
    f.log.setPendingHold(100);
    f.add(10);
    f.disk.fill();
    f.add(300);
    EXPECT_LE(f.log.size(), 100u);
    ASSERT_EQ(f.said.size(), 1u) << "the drop is not said before its count is known";
    f.disk.free();
    f.add(10);
    f.log.save(0);
    const std::vector<int> ids = f.idsInFile();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), 320);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()) && std::adjacent_find(ids.begin(), ids.end()) == ids.end())
        << "each record once, in order";
    const std::size_t dropped = 320 - ids.size();
    ASSERT_GT(dropped, 0u);
    ASSERT_EQ(f.said.size(), 2u);
    EXPECT_EQ(f.said[1], "The log file \"" + f.file() + "\" is written again. " + std::to_string(dropped) +
                             " records of the log file \"" + f.file() + "\" could not be written and were dropped.");
    f.add(30);
    EXPECT_EQ(f.said.size(), 2u) << "said once";
}

// Under the service the maintain log may be on the same full disk: what
// the log said of it reached nobody. It goes to standard error too (the
// service's journal), each once: that the file cannot be written and why, and
// that it is written again with the count of records dropped.
TEST(LCBaseLogFullDisk, UnderTheServiceEachTroubleIsSaidOnceOnStandardError)
{
    FullDiskLog f;
    if (!f.disk.ready())
        GTEST_SKIP() << f.disk.why();
    f.options.setBool("is_service", true);
    f.log.setPendingHold(100);
    f.add(10);
    f.disk.fill();
    testing::internal::CaptureStderr();
    f.add(300);
    f.wait();
    f.add(300);
    const std::string whileFull = testing::internal::GetCapturedStderr();
    f.disk.free();
    testing::internal::CaptureStderr();
    f.wait();
    f.add(10);
    f.log.save(0);
    const std::string after = testing::internal::GetCapturedStderr();
    const std::vector<int> ids = f.idsInFile();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), 620);
    const std::size_t dropped = 620 - ids.size();
    ASSERT_GT(dropped, 0u);
    EXPECT_EQ(whileFull, "orv: the log file \"" + f.file() + "\" is not written: No space left on device\n"
                         "orv: The log file \"" + f.file() + "\" cannot be written; its records are kept until it can be.\n");
    EXPECT_EQ(after, "orv: The log file \"" + f.file() + "\" is written again. " + std::to_string(dropped) +
                         " records of the log file \"" + f.file() + "\" could not be written and were dropped.\n");
}

namespace {

// The lines the program itself writes on standard error ("orv: ...").
std::string ownErrorLines(const std::string& captured)
{
    std::istringstream in(captured);
    std::string lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("orv: ", 0) == 0)
            lines += line + "\n";
    return lines;
}

std::string lostText(std::size_t count, const std::string& file)
{
    return std::to_string(count) + (count == 1 ? " record" : " records") + " of the log file \"" + file +
           "\" could not be written and " + (count == 1 ? "was" : "were") + " dropped.";
}

} // namespace

// The records a full disk kept waiting vanished without a word when the
// program ended, its log was cleared or switched off: only those dropped
// past the hold were counted. Each way the log lets go of them says how
// many it lost (with the drops not yet said), once, in the status bar and
// under the service on standard error.
TEST(LCBaseLogFullDisk, RecordsStillHeldWhenTheLogLetsGoAreSaidLostWithTheirCount)
{
    const struct {
        const char* name;
        std::function<void(LCMonitorLog&)> end;
    } ends[] = {
        {"close", [](LCMonitorLog& log) { log.close(); }},
        {"save and clear", [](LCMonitorLog& log) { log.saveAndClear(); }},
        {"clear", [](LCMonitorLog& log) { log.clear(); }},
        {"no file any more", [](LCMonitorLog& log) { log.setFileName(""); }},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        FullDiskLog f;
        if (!f.disk.ready())
            GTEST_SKIP() << f.disk.why();
        f.options.setBool("is_service", true);
        f.log.setPendingHold(100);
        f.add(10);
        f.disk.fill();
        f.add(300);
        ASSERT_EQ(f.said.size(), 1u);
        ASSERT_GT(f.log.pendingCount(), 0u);
        const std::string file = f.file();
        // Every record added and not in the file: those dropped past the
        // hold and those still held.
        const std::size_t lost = 310 - f.idsInFile().size();
        ASSERT_GT(lost, f.log.pendingCount()) << "some were dropped past the hold before";
        testing::internal::CaptureStderr();
        end.end(f.log);
        end.end(f.log);
        const std::string stderrText = ownErrorLines(testing::internal::GetCapturedStderr());
        ASSERT_EQ(f.said.size(), 2u) << "said once";
        EXPECT_EQ(f.said[1], lostText(lost, file));
        EXPECT_EQ(stderrText, "orv: " + lostText(lost, file) + "\n");
        EXPECT_EQ(f.log.pendingCount(), 0u);
    }
}

// Nothing lost, nothing said: space back before the close, every record
// goes in and the close says only that the file is written again; a log
// that never failed says nothing at all.
TEST(LCBaseLogFullDisk, ACloseThatLosesNothingSaysNoLoss)
{
    FullDiskLog f;
    if (!f.disk.ready())
        GTEST_SKIP() << f.disk.why();
    f.add(15);
    f.log.close();
    EXPECT_TRUE(f.said.empty());
    EXPECT_EQ(f.idsInFile().size(), 15u) << "the close writes what waits";
    f.disk.fill();
    f.add(100);
    ASSERT_EQ(f.said.size(), 1u);
    f.disk.free();
    // Within the retry pace: the close tries anyway.
    f.log.close();
    EXPECT_EQ(f.idsInFile().size(), 115u);
    ASSERT_EQ(f.said.size(), 2u);
    EXPECT_EQ(f.said[1], "The log file \"" + f.file() + "\" is written again.");
}

// A log that ends while its file cannot be written (the program left
// without its close) says on standard error what it held.
TEST_F(LogFixture, ALogEndingWhileItsFileCannotBeWrittenSaysWhatItHeld)
{
    options.setBool("is_service", true);
    ASSERT_EQ(::mkfifo(dir.file("held.log").c_str(), 0644), 0);
    auto held = std::make_unique<LCMonitorLog>(&options);
    held->setFileName(dir.file("held.log"));
    testing::internal::CaptureStderr();
    for (int i = 1; i <= 13; ++i)
        held->add(monitorRecord(i, 1));
    const std::size_t pending = held->pendingCount();
    held.reset();
    const std::string said = ownErrorLines(testing::internal::GetCapturedStderr());
    ASSERT_EQ(pending, 13u);
    EXPECT_NE(said.find("orv: " + lostText(pending, dir.file("held.log")) + "\n"), std::string::npos) << said;
}

// Under the service, a FIFO or another user's link at the log's name was
// said on standard error only as a log that cannot be written: why went to
// the maintain log alone, which may be refused as well. Standard error
// says why too, as the maintain log's own refusal does.
TEST_F(LogFixture, UnderTheServiceARefusedLogSaysWhyOnStandardError)
{
    options.setBool("is_service", true);
    ASSERT_EQ(::mkfifo(dir.file("net.log").c_str(), 0644), 0);
    testing::internal::CaptureStderr();
    addRecords(10);
    // The lines the service writes itself (the maintain log's go there too
    // while none is open).
    std::istringstream captured(testing::internal::GetCapturedStderr());
    std::string said;
    for (std::string line; std::getline(captured, line);)
        if (line.rfind("orv: ", 0) == 0)
            said += line + "\n";
    EXPECT_EQ(said, "orv: the log file \"" + dir.file("net.log") + "\" is not written: " + dir.file("net.log") +
                        " is a FIFO (named pipe), not a regular file\n"
                        "orv: The log file \"" + dir.file("net.log") +
                        "\" cannot be written; its records are kept until it can be.\n");
    EXPECT_EQ(log.pendingCount(), 10u) << "kept";
}
