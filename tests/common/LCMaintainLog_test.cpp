#include "common/LCMaintainLog.h"

#include "platform/AtomicFile.h"
#include "AsUser.h"
#include "ScopedEnv.h"
#include "SmallDisk.h"
#include "TempDir.h"
#include "TextCount.h"

#include <gtest/gtest.h>

#include <ace/Log_Msg.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(LCMaintainLog, KeepsInfoNoticeAndErrorFromEveryThreadAndAppendsRuns)
{
    TempDir dir;
    for (int run = 0; run < 2; ++run) {
        LCMaintainLog log;
        log.openInFolder(dir.slashed());
        ACE_DEBUG((LM_INFO, ACE_TEXT("info line %d\n"), run));
        ACE_DEBUG((LM_NOTICE, ACE_TEXT("notice line\n")));
        ACE_ERROR((LM_ERROR, ACE_TEXT("error line\n")));
        ACE_DEBUG((LM_WARNING, ACE_TEXT("warning line\n")));
        ACE_DEBUG((LM_DEBUG, ACE_TEXT("debug line\n")));
        // A thread that ACE did not start still reaches the file.
        std::thread([] { ACE_DEBUG((LM_INFO, ACE_TEXT("from a plain thread\n"))); }).join();
        ACE_DEBUG((LM_INFO, ACE_TEXT("<<\n\n")));
        log.close();
        ACE_DEBUG((LM_INFO, ACE_TEXT("after close\n")));
    }
    const std::string text = dir.read("maintain.log");
    const std::regex run(">>\n\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\n"
                         "info line (\\d)\nnotice line\nerror line\nfrom a plain thread\n<<\n\n");
    auto it = std::sregex_iterator(text.begin(), text.end(), run);
    ASSERT_NE(it, std::sregex_iterator()) << text;
    EXPECT_EQ((*it)[1], "0");
    ++it;
    ASSERT_NE(it, std::sregex_iterator()) << text;
    EXPECT_EQ((*it)[1], "1");
    EXPECT_EQ(text.find("warning line"), std::string::npos);
    EXPECT_EQ(text.find("after close"), std::string::npos);
}

TEST(LCMaintainLog, UnwritableFolderLeavesTheProgramRunning)
{
    TempDir dir;
    LCMaintainLog log;
    log.open(dir.file("no/such/folder/maintain.log"));
    EXPECT_FALSE(log.isOpen());
    ACE_ERROR((LM_ERROR, ACE_TEXT("goes nowhere\n")));
    log.close();
    SUCCEED();
}

// The file never passes its limit: the full one becomes the archive (one
// only, the one before it goes), lines stay whole and in order across the
// two, and a file left over the limit by an earlier run is archived at the
// first line.
TEST(LCMaintainLog, StaysWithinItsLimitWithOneArchive)
{
    TempDir dir;
    dir.write("maintain.log", std::string(3000, 'x') + "\n");
    dir.write("maintain.1.log", "an older archive\n");
    ScopedEnv limit("ORV_MAINTAIN_LOG_LIMIT_KB", "2");
    LCMaintainLog log;
    log.openInFolder(dir.slashed());
    EXPECT_EQ(dir.read("maintain.1.log"), std::string(3000, 'x') + "\n");
    for (int line = 0; line < 500; ++line)
        ACE_DEBUG((LM_NOTICE, ACE_TEXT("line %05d of a long run\n"), line));
    log.close();

    const std::string text = dir.read("maintain.log");
    const std::string old = dir.read("maintain.1.log");
    EXPECT_LE(text.size(), 2048u);
    EXPECT_LE(old.size(), 2048u);
    EXPECT_TRUE(text.ends_with("line 00499 of a long run\n")) << text;
    // The archive ends with the line before the file's first.
    const int lastArchived = std::stoi(old.substr(old.rfind("line ") + 5, 5));
    const int firstKept = std::stoi(text.substr(text.find("line ") + 5, 5));
    EXPECT_EQ(firstKept, lastArchived + 1);
    EXPECT_EQ(text.find("line ", 0), 0u) << "whole lines only";
}

TEST(LCMaintainLog, TheDetailsOfSingleChecksOnlyWhenAskedFor)
{
    for (const char* asked : {"", "1"}) {
        SCOPED_TRACE(asked);
        TempDir dir;
        ScopedEnv details("ORV_MAINTAIN_LOG_DETAILS", asked);
        LCMaintainLog log;
        log.openInFolder(dir.slashed());
        ACE_DEBUG((LM_DEBUG, ACE_TEXT("a detail\n")));
        ACE_DEBUG((LM_NOTICE, ACE_TEXT("a notice\n")));
        log.close();
        const std::string text = dir.read("maintain.log");
        EXPECT_EQ(text.find("a detail") != std::string::npos, *asked != '\0') << text;
        EXPECT_NE(text.find("a notice"), std::string::npos) << text;
    }
}

// A fault that archived at every line once the first archive was made
// passed the test above: each file then held one line and the history was
// gone. After any number of archives both files hold nearly a limit's
// worth of whole lines.
TEST(LCMaintainLog, EachArchiveHoldsAFullFileOfLines)
{
    TempDir dir;
    ScopedEnv limit("ORV_MAINTAIN_LOG_LIMIT_KB", "1");
    LCMaintainLog log;
    log.openInFolder(dir.slashed());
    // 25 bytes a line: three archives' worth and some.
    const std::string line = "line 00000 of a long run\n";
    for (int n = 0; n < 150; ++n)
        ACE_DEBUG((LM_NOTICE, ACE_TEXT("line %05d of a long run\n"), n));
    log.close();
    const auto linesIn = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    const std::string text = dir.read("maintain.log");
    const std::string old = dir.read("maintain.1.log");
    const long perFile = static_cast<long>(1024 / line.size());
    EXPECT_GE(linesIn(old), perFile - 1) << old;
    EXPECT_LE(old.size(), 1024u);
    EXPECT_TRUE(text.ends_with("line 00149 of a long run\n")) << text;
    // What the archive ends with and what the file starts with meet.
    const int lastArchived = std::stoi(old.substr(old.rfind("line ") + 5, 5));
    const int firstKept = std::stoi(text.substr(text.find("line ") + 5, 5));
    EXPECT_EQ(firstKept, lastArchived + 1);
    EXPECT_EQ(linesIn(text), 149 - lastArchived);
}


// Root's run in the service user's folder made "maintain.log" root's (when
// it began it, or at its archive); the service could not write it after.
TEST(LCMaintainLog, ARunAsRootLeavesTheLogTheFolderOwners)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "a log there, archived" : "no log yet");
        TempDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), kNobodyUid, kNogroupGid), 0);
        const std::string file = dir.file("maintain.log");
        if (present) {
            dir.write("maintain.log", std::string(3000, 'x') + "\n");
            ASSERT_EQ(::chown(file.c_str(), kNobodyUid, 4321), 0);
            ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        }
        ScopedEnv limit("ORV_MAINTAIN_LOG_LIMIT_KB", "2");
        LCMaintainLog log;
        log.openInFolder(dir.slashed());
        ACE_DEBUG((LM_NOTICE, ACE_TEXT("a line of root's run\n")));
        log.close();
        EXPECT_NE(dir.read("maintain.log").find("a line of root's run"), std::string::npos);
        EXPECT_EQ(fileStat(file).st_uid, kNobodyUid);
        EXPECT_EQ(fileStat(file).st_gid, present ? 4321u : kNogroupGid);
        if (present) {
            EXPECT_EQ(fileStat(file).st_mode & 07777, 0640u);
        }
    }
}

// In a group-shared program folder (setgid, group-writable) the service's
// maintain.log, made by another member, was emptied at its limit instead of
// becoming maintain.1.log: the new file could not take the other member's
// ownership, and its history went without a word. The full file becomes
// the archive and the new one is the writer's, with the group, mode and
// access list the old one had; where even that cannot be (a group the
// writer is not in) the file keeps its lines and that is said once.
TEST(LCMaintainLog, AnotherMembersFullLogBecomesTheArchive)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    constexpr gid_t kTeam = 4361;
    constexpr uid_t kOtherMember = 4362;
    struct Case
    {
        const char* name;
        mode_t folderMode;
        std::vector<gid_t> writerGroups;
        mode_t mode;  // of the other member's log
        bool archived;
    };
    const Case cases[] = {
        {"a member of the folder's group", 02775, {kTeam}, 0660, true},
        // The setgid folder gives the new file the group, member or not.
        {"the folder gives the group", 02777, {}, 0666, true},
        {"not in the log's group, nor does the folder give it", 0777, {}, 0666, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), 0, kTeam), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), c.folderMode), 0);
        const std::string file = dir.file("maintain.log");
        const std::string history = "a line of the other member's run\n";
        dir.write("maintain.log", history + std::string(3000, 'x') + "\n");
        ASSERT_EQ(::chown(file.c_str(), kOtherMember, kTeam), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const std::string said = runAsUser(kNobodyUid, kNogroupGid, c.writerGroups, [&] {
            const std::string err = dir.file("stderr");
            const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::dup2(fd, 2) < 0)
                return std::string("no stderr");
            LCMaintainLog log;
            log.setLimit(2048);
            log.open(file);
            for (int i = 0; i < 3; ++i)
                ACE_DEBUG((LM_NOTICE, ACE_TEXT("a line of the service's run\n")));
            log.close();
            std::string text;
            platform::readWholeFile(err, text);
            return text;
        });
        const std::string archive = dir.file("maintain.1.log");
        if (c.archived) {
            EXPECT_EQ(said, "");
            ASSERT_TRUE(std::filesystem::exists(archive));
            EXPECT_EQ(dir.read("maintain.1.log").rfind(history, 0), 0u) << "the history is kept";
            EXPECT_EQ(fileStat(file).st_uid, kNobodyUid) << "the new file is the writer's";
            EXPECT_EQ(fileStat(file).st_gid, kTeam);
            EXPECT_EQ(fileStat(file).st_mode & 07777, c.mode);
            EXPECT_NE(dir.read("maintain.log").find("a line of the service's run"), std::string::npos);
        } else {
            EXPECT_FALSE(std::filesystem::exists(archive));
            EXPECT_EQ(dir.read("maintain.log").rfind(history, 0), 0u) << "the history is kept";
            EXPECT_EQ(occurrences(dir.read("maintain.log"), "a line of the service's run"), 3u);
            EXPECT_EQ(occurrences(said, "cannot be moved to " + archive), 1u) << said;
        }
    }
}

// On a full disk a line cut short stayed half in the file and the next
// entry was glued to it, and nothing said that lines were lost. A line goes
// in whole or not at all; lines that cannot go in are held and follow once
// there is room again; standard error (the service's journal) says once
// that the file cannot be written, and once that it is written again.
//
// A short line fits into the file's last page while longer ones do not: it
// once ended the trouble while the disk was still full, so the warning came
// again with the next long line. Each row writes its lines on the full
// disk; what is said before the space returns, and the whole file after.
// A maintain log opened on a small disk of the test's own, which the test
// fills and frees.
struct LogOnASmallDisk
{
    explicit LogOnASmallDisk(std::size_t bytes) : disk(outer.file("small"), bytes), file(disk.path() + "/maintain.log")
    {
        log.setRetryClock([this] { return steadyNow; });
        if (disk.ready())
            log.open(file);
    }
    // Lets the retry pace pass on the log's own clock.
    void wait() { steadyNow += LCMaintainLog::kRetryPace; }
    TempDir outer;
    SmallDisk disk;
    std::string file;
    LCMaintainLog log;
    LCMaintainLog::Clock::time_point steadyNow{};
};

struct MaintainFullDiskCase
{
    const char* name;
    std::vector<std::size_t> lineSizes;  // lines written while the disk is full
};

TEST(LCMaintainLog, OnAFullDiskALineIsWrittenWholeOrNotAtAll)
{
    const MaintainFullDiskCase cases[] = {
        {"two long lines", {9000, 9000}},
        {"a short line between long ones", {9000, 20, 9000, 20}},
        {"short lines only after a long one", {9000, 20, 20, 20}},
    };
    for (const MaintainFullDiskCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogOnASmallDisk small(64 * 1024);
        if (!small.disk.ready())
            GTEST_SKIP() << small.disk.why();
        SmallDisk& disk = small.disk;
        LCMaintainLog& log = small.log;
        const std::string& file = small.file;
        ASSERT_TRUE(log.isOpen());
        const std::string first = "first line\n";
        log.write(first.data(), first.size());
        disk.fill();
        testing::internal::CaptureStderr();
        std::string held;
        for (std::size_t i = 0; i < c.lineSizes.size(); ++i) {
            const std::string line = std::to_string(i) + std::string(c.lineSizes[i], 'l') + "\n";
            log.write(line.data(), line.size());
            held += line;
        }
        std::string whileFull;
        ASSERT_TRUE(platform::readWholeFile(file, whileFull));
        const std::string errorsWhileFull = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        disk.free();
        small.wait();
        const std::string last = "after the space returned\n";
        log.write(last.data(), last.size());
        const std::string errorsAfter = testing::internal::GetCapturedStderr();
        log.close();
        std::string text;
        ASSERT_TRUE(platform::readWholeFile(file, text));

        EXPECT_EQ(whileFull, first);
        EXPECT_EQ(occurrences(errorsWhileFull, "orv: the maintain log " + file +
                                                   " cannot be written: No space left on device; "
                                                   "its lines are held until it can\n"),
                  1u)
            << errorsWhileFull;
        EXPECT_EQ(occurrences(errorsWhileFull, "written again"), 0u) << errorsWhileFull;
        EXPECT_EQ(text, first + held + last);
        EXPECT_EQ(errorsAfter, "orv: the maintain log " + file + " is written again; no line was lost\n");
    }
}

// Held lines are bounded: past the limit the oldest go, their count is said
// on standard error and stands in the file where they were; the newest stay
// in their order.
TEST(LCMaintainLog, PastTheHeldLimitTheOldestLinesAreDroppedAndCounted)
{
    LogOnASmallDisk small(4 * LCMaintainLog::kHeldLimit);
    if (!small.disk.ready())
        GTEST_SKIP() << small.disk.why();
    SmallDisk& disk = small.disk;
    LCMaintainLog& log = small.log;
    const std::string& file = small.file;
    ASSERT_TRUE(log.isOpen());
    disk.fill();
    testing::internal::CaptureStderr();
    const std::size_t lineSize = 1000;
    const std::size_t kept = LCMaintainLog::kHeldLimit / lineSize;
    const std::size_t dropped = 37;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < kept + dropped; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        line += std::string(lineSize - line.size() - 1, 'x') + "\n";
        log.write(line.data(), line.size());
        lines.push_back(line);
    }
    disk.free();
    small.wait();
    const std::string last = "after the space returned\n";
    log.write(last.data(), last.size());
    const std::string errors = testing::internal::GetCapturedStderr();
    log.close();
    std::string text;
    ASSERT_TRUE(platform::readWholeFile(file, text));

    // The lines held are the newest that fit the limit, with the last one.
    const std::size_t lost = lines.size() - (LCMaintainLog::kHeldLimit - last.size()) / lineSize;
    const std::string note = " The file could not be written; " + std::to_string(lost) + " lines were lost here.\n";
    const std::size_t noteAt = text.find(note);
    ASSERT_NE(noteAt, std::string::npos) << text.substr(0, 200);
    EXPECT_TRUE(std::regex_match(text.substr(0, noteAt),
                                 std::regex(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d\.\d{3})")))
        << text.substr(0, noteAt);
    std::string expected;
    for (std::size_t i = lost; i < lines.size(); ++i)
        expected += lines[i];
    EXPECT_EQ(text.substr(noteAt + note.size()), expected + last);
    EXPECT_EQ(occurrences(errors, "cannot be written"), 1u) << errors;
    EXPECT_EQ(occurrences(errors, "orv: the maintain log " + file + " is written again; " + std::to_string(lost) +
                                      " lines were lost\n"),
              1u)
        << errors;
}

// Closed while the disk is still full: one more try, then the lines held
// are said lost rather than vanish.
TEST(LCMaintainLog, LinesStillHeldAtTheCloseAreSaidLost)
{
    LogOnASmallDisk small(64 * 1024);
    if (!small.disk.ready())
        GTEST_SKIP() << small.disk.why();
    SmallDisk& disk = small.disk;
    LCMaintainLog& log = small.log;
    const std::string& file = small.file;
    ASSERT_TRUE(log.isOpen());
    disk.fill();
    testing::internal::CaptureStderr();
    const std::string line = std::string(9000, 'l') + "\n";
    for (int i = 0; i < 3; ++i)
        log.write(line.data(), line.size());
    log.close();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(errors, "orv: the maintain log " + file + " is closed; 3 lines were lost\n"), 1u)
        << errors;
    EXPECT_EQ(occurrences(errors, "written again"), 0u) << errors;
    std::string text;
    ASSERT_TRUE(platform::readWholeFile(file, text));
    EXPECT_EQ(text, "");
}

// On a full disk every line logged rewrote all the lines held (up to
// 256 KB) under the lock every logging thread waits for. The lines held
// are tried again at a pace: a line logged within it only joins them,
// even once there is room again; the first line after it writes them all,
// whole, in their order.
TEST(LCMaintainLog, HeldLinesAreTriedAtAPace)
{
    LogOnASmallDisk small(64 * 1024);
    if (!small.disk.ready())
        GTEST_SKIP() << small.disk.why();
    LCMaintainLog& log = small.log;
    ASSERT_TRUE(log.isOpen());
    const std::string first = "first line\n";
    log.write(first.data(), first.size());
    small.disk.fill();
    testing::internal::CaptureStderr();
    std::string held;
    const auto line = [&](int i) {
        const std::string text = std::to_string(i) + std::string(5000, 'l') + "\n";
        log.write(text.data(), text.size());
        held += text;
    };
    for (int i = 0; i < 6; ++i)
        line(i);
    small.disk.free();
    struct Step
    {
        const char* name;
        bool paceOver;
        bool written;
    };
    const Step steps[] = {{"room again, within the pace", false, false},
                          {"still within the pace", false, false},
                          {"the pace over", true, true}};
    int i = 6;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.paceOver)
            small.wait();
        line(i++);
        std::string text;
        ASSERT_TRUE(platform::readWholeFile(small.file, text));
        EXPECT_EQ(text, step.written ? first + held : first);
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(errors, "cannot be written"), 1u) << errors;
    EXPECT_EQ(occurrences(errors, "is written again; no line was lost"), 1u) << errors;
    log.close();
}
