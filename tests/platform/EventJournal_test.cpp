/*
 * Tests EventJournal, which reads journal files (or, without a journal, syslog files), sorts each
 * entry into the System, Application or Security log and turns it into an EventRecord that an
 * EventFilter can test. Most tests write journal files with the fixture's writeJournal and
 * journalEntry into a TempDir, then call count or read on an EventJournal built from an
 * EventLogLocation. logOfEntry and EventFilter::matches are checked directly against tables of
 * cases. The error tests require a runtime_error whose message names the cause, never an empty
 * result.
 */
#include "platform/EventJournal.h"

#include "JournalFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::EventCount;
using platform::EventFilter;
using platform::EventJournal;
using platform::EventLogLocation;
using platform::EventRecord;

namespace {

// Each entry's time is kBase plus its index, so timeWritten can be checked exactly.
const long long kBase = 1700000000;

// 120 application entries of which 7 are a backup error about a full disk,
// with near misses in every filter, among kernel, system-unit and audit
// entries that belong to other logs.
std::vector<JournalEntry> mixedEntries()
{
    std::vector<JournalEntry> entries;
    for (int i = 0; i < 120; ++i) {
        std::map<std::string, std::string> f = {{"_TRANSPORT", "syslog"}, {"PRIORITY", "6"},
                                                {"SYSLOG_IDENTIFIER", "webapp"}, {"MESSAGE", "request served"}};
        // i % 17 == 5 holds for i = 5, 22, 39, 56, 73, 90 and 107: the seven matches. Because it
        // is tested first, those indices never become a near miss.
        if (i % 17 == 5) {
            f = {{"_TRANSPORT", "syslog"}, {"PRIORITY", "3"}, {"SYSLOG_IDENTIFIER", "backup"},
                 {"MESSAGE", "backup stopped: disk full on /srv"}, {"_SYSTEMD_UNIT", "session-3.scope"}};
        } else if (i % 15 == 6) {
            // A near miss on type. PRIORITY 6 is information, and the entry has no _TRANSPORT.
            f = {{"PRIORITY", "6"}, {"SYSLOG_IDENTIFIER", "backup"}, {"MESSAGE", "disk full soon"}};
        } else if (i % 15 == 7) {
            // A near miss on source. The filter's source comparison is case-sensitive, so "Backup"
            // does not match "backup".
            f = {{"PRIORITY", "3"}, {"SYSLOG_IDENTIFIER", "Backup"}, {"MESSAGE", "disk full"}};
        } else if (i % 15 == 8) {
            f = {{"PRIORITY", "2"}, {"SYSLOG_IDENTIFIER", "backup"}, {"MESSAGE", "disk quota exceeded"},
                 {"_SYSTEMD_USER_UNIT", "backup.service"}, {"_SYSTEMD_UNIT", "user@1000.service"}};
        }
        entries.push_back(journalEntry(kBase + i, f));
        // i = 0, 12, …, 108 adds ten kernel entries to System. Each one says "disk full", but
        // their source is kernel.
        if (i % 12 == 0)
            entries.push_back(journalEntry(kBase + i, {{"_TRANSPORT", "kernel"}, {"SYSLOG_IDENTIFIER", "kernel"},
                                                       {"PRIORITY", "4"}, {"MESSAGE", "disk full"}}));
        // i = 1, 25, 49, 73 and 97 adds five cron.service stdout entries. These go to System even
        // though they look like backup errors.
        if (i % 24 == 1)
            entries.push_back(journalEntry(kBase + i, {{"_TRANSPORT", "stdout"}, {"_SYSTEMD_UNIT", "cron.service"},
                                                       {"SYSLOG_IDENTIFIER", "backup"}, {"PRIORITY", "3"},
                                                       {"MESSAGE", "disk full"}}));
        // i = 2, 42 and 82 adds three audit entries to Security. Only i == 42 has res=failed.
        if (i % 40 == 2)
            entries.push_back(journalEntry(kBase + i, {{"_TRANSPORT", "audit"}, {"_COMM", "sshd"},
                                                       {"MESSAGE", i == 42 ? "USER_LOGIN res=failed" : "USER_LOGIN res=success"}}));
    }
    return entries;
}

// All three conditions must hold: source "backup", type error, and a message containing "disk
// full".
EventFilter backupErrors()
{
    EventFilter f;
    f.source = "backup";
    f.type = platform::kEventError;
    f.message = "disk full";
    return f;
}

TEST(EventJournal, CountsTheRecordsOfOneLogAndThoseThatPassTheFilter)
{
    TempDir dir;
    const std::string file = writeJournal(dir.path(), "mixed", mixedEntries());
    ASSERT_FALSE(file.empty());
    // A single explicit journal file. The empty folder and syslog directory leave nothing else to
    // read.
    const EventJournal journal(EventLogLocation{{file}, {}, {}, true});

    // total counts every entry of the log; matched counts only those the filter passes.
    const EventCount application = journal.count("Application", backupErrors());
    EXPECT_EQ(application.total, 120u);
    EXPECT_EQ(application.matched, 7u);

    // Ten kernel entries and five of a system unit; the cron entries are
    // backup errors too.
    const EventCount system = journal.count("system", backupErrors());
    EXPECT_EQ(system.total, 15u);
    EXPECT_EQ(system.matched, 5u);

    EventFilter failures;
    failures.type = platform::kEventAuditFailure;
    // The log name is given in upper case, and the audit failure type is found from res=failed in
    // the message.
    const EventCount security = journal.count("SECURITY", failures);
    EXPECT_EQ(security.total, 3u);
    EXPECT_EQ(security.matched, 1u);
}

TEST(EventJournal, RecordFieldsComeFromTheJournalFields)
{
    TempDir dir;
    // The first entry has both SYSLOG_IDENTIFIER and _COMM, and source takes the identifier. The
    // others lack it, so source falls back to _COMM.
    const std::string file = writeJournal(
        dir.path(), "fields",
        {journalEntry(kBase, {{"SYSLOG_IDENTIFIER", "orvanta"}, {"_COMM", "orv"}, {"EVENT_ID", "66536"},
                              {"PRIORITY", "4"}, {"MESSAGE", "first"}, {"_SYSTEMD_UNIT", "session-1.scope"}}),
         journalEntry(kBase + 60, {{"_COMM", "cleaner"}, {"EVENT_ID", "x12"}, {"PRIORITY", "0"}, {"MESSAGE", "second"}}),
         journalEntry(kBase + 120, {{"_COMM", "quiet"}, {"MESSAGE", "third"}})});
    ASSERT_FALSE(file.empty());
    std::vector<EventRecord> records;
    EventJournal(EventLogLocation{{file}, {}, {}, true}).read("Application", [&](const EventRecord& r) {
        records.push_back(r);
    });
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].source, "orvanta");
    EXPECT_EQ(records[0].unit, "session-1.scope");
    // The numeric EVENT_ID "66536" is kept as a number. "x12" in the next entry gives no id at
    // all.
    EXPECT_EQ(records[0].eventId, 66536u);
    // PRIORITY 4 maps to warning, PRIORITY 0 to error, and an entry without a priority to
    // information.
    EXPECT_EQ(records[0].type, platform::kEventWarning);
    EXPECT_EQ(records[0].timeWritten, kBase);
    EXPECT_EQ(records[0].message, "first");
    EXPECT_EQ(records[1].source, "cleaner");
    EXPECT_FALSE(records[1].eventId.has_value());
    EXPECT_EQ(records[1].type, platform::kEventError);
    EXPECT_EQ(records[1].timeWritten, kBase + 60);
    EXPECT_EQ(records[2].type, platform::kEventInformation);
}

TEST(EventJournal, LogOfAnEntry)
{
    struct Case { const char* transport; const char* unit; const char* userUnit; const char* log; };
    // The unit under the system manager decides the log: init.scope and cron.service go to System,
    // session scopes and user@ units to Application. The audit transport goes to Security whatever
    // its unit.
    const Case cases[] = {
        {"kernel", "", "", "System"},
        {"driver", "", "", "System"},
        {"journal", "cron.service", "", "System"},
        {"stdout", "init.scope", "", "System"},
        {"syslog", "", "", "Application"},
        {"syslog", "session-4.scope", "", "Application"},
        {"stdout", "user@1000.service", "pipewire.service", "Application"},
        {"stdout", "user@1000.service", "", "Application"},
        {"audit", "", "", "Security"},
        {"audit", "systemd-logind.service", "", "Security"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EventJournal::logOfEntry(c.transport, c.unit, c.userUnit), c.log)
            << c.transport << " " << c.unit << " " << c.userUnit;
}

TEST(EventJournal, FilterTestsEachConditionAsTheCheckDefinesIt)
{
    EventRecord r;
    r.source = "backup";
    r.unit = "backup.service";
    // 1000 + 65536 × 3 = 197608, whose low 16 bits are 1000. So a filter id of 1000 matches, and
    // 1001 does not.
    r.eventId = 1000u + 65536u * 3u;
    r.type = platform::kEventWarning;
    r.timeWritten = kBase;
    r.message = "Disk full on /srv";

    struct Case { const char* name; EventFilter filter; bool passes; };
    // Builds an EventFilter with only the condition that the lambda sets.
    auto with = [](auto set) { EventFilter f; set(f); return f; };
    const Case cases[] = {
        {"no condition", EventFilter{}, true},
        {"source", with([](EventFilter& f) { f.source = "backup"; }), true},
        {"source by its unit", with([](EventFilter& f) { f.source = "backup.service"; }), true},
        {"source in other case", with([](EventFilter& f) { f.source = "Backup"; }), false},
        {"id by its low 16 bits", with([](EventFilter& f) { f.eventId = 1000; }), true},
        {"other id", with([](EventFilter& f) { f.eventId = 1001; }), false},
        {"written at the bound", with([](EventFilter& f) { f.notBefore = kBase; }), true},
        {"written before the bound", with([](EventFilter& f) { f.notBefore = kBase + 1; }), false},
        {"type", with([](EventFilter& f) { f.type = platform::kEventWarning; }), true},
        {"other type", with([](EventFilter& f) { f.type = platform::kEventError; }), false},
        {"message", with([](EventFilter& f) { f.message = "full on"; }), true},
        {"message in other case", with([](EventFilter& f) { f.message = "disk full"; }), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.filter.matches(r), c.passes) << c.name;

    EventRecord withoutId = r;
    withoutId.eventId.reset();
    // A record without an id fails any id condition, even 0.
    EXPECT_FALSE(with([](EventFilter& f) { f.eventId = 0; }).matches(withoutId));
}

TEST(EventJournal, ALogThatCannotBeReadIsAnErrorNeverAnEmptyLog)
{
    TempDir dir;
    // 4096 bytes of 'x' have no journal header, so opening or reading this file must fail.
    dir.write("garbage.journal", std::string(4096, 'x'));
    struct Case { const char* name; EventLogLocation location; std::string log; const char* reason; };
    const Case cases[] = {
        {"unknown log", EventLogLocation{{}, dir.path(), dir.path(), false}, "Hardware", "\"Hardware\" does not exist"},
        {"missing file", EventLogLocation{{dir.file("none.journal")}, {}, {}, true}, "System", "cannot be opened"},
        {"broken file", EventLogLocation{{dir.file("garbage.journal")}, {}, {}, true}, "System", "cannot be"},
        {"no journal, no syslog", EventLogLocation{{}, dir.file("empty"), dir.path(), false}, "System",
         "neither a journal nor"},
    };
    for (const auto& c : cases) {
        try {
            EventJournal(c.location).count(c.log, EventFilter{});
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::runtime_error& e) {
            // Each case must throw, and the message must contain the expected reason.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(EventJournal, APartlyReadableJournalIsAnErrorNamingTheGroups)
{
    // As a user outside the journal's groups sees the system: its own
    // journal file readable, the system's not.
    TempDir dir;
    const std::string folder = dir.file("journal");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // The user file is made readable to everyone, and the system file only to its owner.
    const std::string own = writeJournal(folder, "user-65534", {journalEntry(1700000000, {{"MESSAGE", "mine"}})});
    const std::string system = writeJournal(folder, "system", {journalEntry(1700000000, {{"MESSAGE", "boot"}})});
    ASSERT_FALSE(own.empty());
    ASSERT_FALSE(system.empty());
    // The folder above the journal is opened to others so that the child, running as nobody, can
    // reach it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(own.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(system.c_str(), 0600), 0);
    const EventLogLocation location{{}, folder, dir.path(), true};

    // Root reads every file, so the reader runs as "nobody" in a child.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        ::close(pipe[0]);
        // Only root drops to uid and gid 65534. Groups and gid are changed before uid, because
        // after setuid the process can no longer change them. Exit codes 2 and 3 set apart a
        // failed drop and a short write.
        if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        std::string text = "no error";
        try {
            const EventCount n = EventJournal(location).count("Application", EventFilter{});
            text = "counted " + std::to_string(n.total);
        } catch (const std::runtime_error& e) {
            text = e.what();
        }
        // The child writes either the error text or a count, so the parent can tell "no error"
        // from a wrong message.
        ssize_t written = ::write(pipe[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 3);
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[512];
    // The pipe is read until end of file before waitpid, so the child never blocks on a full pipe.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The error must report one of two files as read, and name both groups that give read access.
    EXPECT_NE(text.find("1 of 2 journal files"), std::string::npos) << text;
    EXPECT_NE(text.find("\"systemd-journal\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"adm\""), std::string::npos) << text;
}

TEST(EventJournal, WithoutAJournalTheSyslogFilesStandIn)
{
    TempDir dir;
    // The syslog file mixes ISO timestamps, with and without fractional seconds, with the
    // traditional "Dec  4" form, plus one line that fits neither.
    dir.write("syslog",
              "2026-12-14T17:07:11.123456+01:00 host kernel: [ 1.0] usb 1-1: new device\n"
              "2026-12-14T17:07:12+00:00 host backup[311]: disk full on /srv\n"
              "Dec  4 09:15:00 host systemd[1]: Started cron.service.\n"
              "Dec  4 09:15:01 host CRON[400]: (root) CMD (run-parts)\n"
              "a line in no known form\n");
    dir.write("auth.log", "2026-12-14T17:07:13+00:00 host sshd[9]: Accepted publickey for root\n");
    // The journal folder does not exist, so the files in the syslog directory are read instead.
    const EventLogLocation location{{}, dir.file("no-journal-here"), dir.path(), false};

    std::vector<EventRecord> system, application;
    EventJournal(location).read("System", [&](const EventRecord& r) { system.push_back(r); });
    EventJournal(location).read("Application", [&](const EventRecord& r) { application.push_back(r); });
    ASSERT_EQ(system.size(), 2u);
    EXPECT_EQ(system[0].source, "kernel");
    // The +01:00 offset subtracts 3600 from the UTC value, and the fraction .123456 is dropped.
    EXPECT_EQ(system[0].timeWritten, 1797268031 - 3600);
    EXPECT_EQ(system[1].source, "systemd");
    EXPECT_EQ(system[1].message, "Started cron.service.");
    ASSERT_EQ(application.size(), 3u);
    EXPECT_EQ(application[0].source, "backup");
    EXPECT_EQ(application[0].message, "disk full on /srv");
    EXPECT_EQ(application[0].timeWritten, 1797268032);
    EXPECT_EQ(application[1].source, "CRON");
    // A line in no known form still lands in Application, with an empty source.
    EXPECT_EQ(application[2].source, "");

    // The one line of auth.log makes up the Security log.
    const EventCount security = EventJournal(location).count("Security", EventFilter{});
    EXPECT_EQ(security.total, 1u);
}

} // namespace
