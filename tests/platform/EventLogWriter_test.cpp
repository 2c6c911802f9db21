/*
 * Tests the event log writer, which sends an entry as a journal datagram to a journal socket or,
 * when nothing listens there, as an RFC 3164 line to a syslog socket. Each test builds a writer
 * over EventLogPaths that point at test sockets, a JournalListener or a private SyslogServer,
 * writes entries made by `entry` and reads back what arrived. The static journalDatagram and
 * syslogLine let a test check the encoding without any socket. EventJournal then reads the written
 * entries back as the event log check does. The default paths are process-wide state, so the test
 * that changes them sets them back.
 */
#include "platform/EventLogWriter.h"

#include "platform/EventJournal.h"

#include "JournalFixture.h"
#include "JournalListener.h"
#include "SyslogServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

using platform::EventEntry;
using platform::EventLogPaths;
using platform::EventLogWriter;

namespace {

// Fixes the identifier, category, event id and message id so that each test varies only the
// message and the type, and the field checks below compare against these literals.
EventEntry entry(const std::string& message, int type)
{
    EventEntry e;
    e.identifier = "Orvanta";
    e.message = message;
    e.type = type;
    e.category = 3;
    e.eventId = 1073741825u;
    e.messageId = "5f1c0a2b8d3e4c6f9a7b1d2e3f405162";
    return e;
}

// Gives the text of the std::system_error that the write throws, or "no error" when it returns, so
// a test can compare the errno message directly; any other exception still leaves the test.
std::string failure(const EventLogWriter& writer, const EventEntry& e)
{
    try {
        writer.write(e);
    } catch (const std::system_error& error) {
        return error.code().message();
    }
    return "no error";
}

TEST(EventLogWriter, JournalDatagramCarriesTheEventFields)
{
    JournalListener journal;
    // The syslog path leads nowhere, so the entry can reach the test only through the listener.
    const EventLogWriter writer(EventLogPaths{journal.path(), "/nonexistent/log"});
    struct Case { int type; const char* priority; };
    // Error maps to 3, warning and audit failure to 4, success to 5, and information and audit
    // success to 6. The audit types share their priorities with other types, so only EVENT_TYPE
    // tells them apart.
    const Case cases[] = {
        {platform::kEventError, "3"},        {platform::kEventWarning, "4"},     {platform::kEventAuditFailure, "4"},
        {platform::kEventSuccess, "5"},      {platform::kEventInformation, "6"}, {platform::kEventAuditSuccess, "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        writer.write(entry("web01 down", c.type));
        const auto fields = journal.receive();
        ASSERT_TRUE(fields);
        EXPECT_EQ(fields->at("PRIORITY"), c.priority);
        EXPECT_EQ(fields->at("EVENT_TYPE"), std::to_string(c.type));
        EXPECT_EQ(fields->at("MESSAGE"), "web01 down");
        EXPECT_EQ(fields->at("SYSLOG_IDENTIFIER"), "Orvanta");
        // Facility 1 is the syslog user facility.
        EXPECT_EQ(fields->at("SYSLOG_FACILITY"), "1");
        EXPECT_EQ(fields->at("EVENT_ID"), "1073741825");
        EXPECT_EQ(fields->at("EVENT_CATEGORY"), "3");
        EXPECT_EQ(fields->at("MESSAGE_ID"), "5f1c0a2b8d3e4c6f9a7b1d2e3f405162");
    }
}

TEST(EventLogWriter, MessagesWithLineBreaksAndOversizedOnesArriveWhole)
{
    JournalListener journal;
    const EventLogWriter writer(EventLogPaths{journal.path(), "/nonexistent/log"});
    const std::string big(600 * 1024, 'x');  // beyond any datagram the socket takes
    // One message holds newlines and an '=' that must not split the field, one is empty, and one
    // is larger than a datagram. Each must arrive with the same length and bytes.
    for (const std::string& message : {std::string("line one\nline two=2\n"), std::string(), big + "\nend"}) {
        writer.write(entry(message, platform::kEventError));
        const auto fields = journal.receive();
        ASSERT_TRUE(fields);
        EXPECT_EQ(fields->at("MESSAGE").size(), message.size());
        // EXPECT_TRUE on == keeps a failure from printing two 600 KiB strings.
        EXPECT_TRUE(fields->at("MESSAGE") == message);
        EXPECT_EQ(fields->at("PRIORITY"), "3");
    }
}

// The check reads our entries back as what they were written as, also the
// types the priority alone cannot tell.
TEST(EventLogWriter, TheEventLogCheckReadsTheEntriesTypesBack)
{
    TempDir dir;
    std::vector<JournalEntry> entries;
    for (int type : {platform::kEventSuccess, platform::kEventAuditFailure, platform::kEventAuditSuccess,
                     platform::kEventError}) {
        // Encodes the datagram and parses it as the listener would, then adds _TRANSPORT=journal,
        // which the journal itself adds on receipt. The result is stored with a fixed timestamp.
        const auto fields = JournalListener::parse(EventLogWriter::journalDatagram(entry("disk full", type)));
        ASSERT_TRUE(fields);
        auto withTransport = *fields;
        withTransport["_TRANSPORT"] = "journal";
        entries.push_back(journalEntry(1700000000, withTransport));
    }
    const std::string file = writeJournal(dir.path(), "events", entries);
    ASSERT_FALSE(file.empty());
    platform::EventLogLocation location;
    location.journalFiles = {file};
    std::vector<int> types;
    // The records come back in the order written. Success, audit failure and audit success have
    // priorities that other types share, so their types must come from EVENT_TYPE.
    platform::EventJournal(location).read("Application", [&](const platform::EventRecord& r) {
        EXPECT_EQ(r.source, "Orvanta");
        EXPECT_EQ(r.eventId, 1073741825u);
        types.push_back(r.type);
    });
    EXPECT_EQ(types, (std::vector<int>{platform::kEventSuccess, platform::kEventAuditFailure,
                                       platform::kEventAuditSuccess, platform::kEventError}));
}

TEST(EventLogWriter, WithoutAJournalTheEntryGoesToSyslog)
{
    SyslogServer syslog;
    ASSERT_TRUE(syslog.ready()) << syslog.why();
    TempDir dir;
    // A socket file nobody listens on, as a stopped journald leaves it.
    const std::string stale = dir.file("journal.sock");
    {
        // Binding a datagram socket and closing it leaves the socket file on disk with no reader,
        // so a send to it is refused instead of failing for a missing file.
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // The zeroed struct keeps the terminator, because at most sun_path minus one bytes are
        // copied.
        stale.copy(a.sun_path, sizeof a.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::close(fd);
    }
    // Both the missing path and the stale socket must make the writer fall back to syslog. The
    // journal path in the message tells the two lines apart.
    for (const std::string& journal : {dir.file("missing"), stale}) {
        SCOPED_TRACE(journal);
        const EventLogWriter writer(EventLogPaths{journal, syslog.socket()});
        writer.write(entry("web01 down " + journal, platform::kEventAuditFailure));
        const std::string lines = syslog.waitFor("priorities", "web01 down " + journal);
        // An audit failure is logged as user.warning, tagged with this process's id.
        EXPECT_NE(lines.find("user.warning Orvanta[" + std::to_string(::getpid()) + "]: web01 down " + journal),
                  std::string::npos)
            << lines;
    }
    platform::EventLogLocation location;
    location.journalFolder = dir.file("empty");  // no journal: the check reads syslog
    location.syslogFolder = syslog.folder();
    platform::EventFilter fromUs;
    fromUs.source = "Orvanta";
    fromUs.message = "web01 down";
    // The syslog folder holds one matching line for each of the two journal paths.
    EXPECT_EQ(platform::EventJournal(location).count("Application", fromUs).matched, 2u);
}

TEST(EventLogWriter, SyslogSeverityFollowsTheEventType)
{
    SyslogServer syslog;
    ASSERT_TRUE(syslog.ready()) << syslog.why();
    const EventLogWriter writer(EventLogPaths{"/nonexistent/journal", syslog.socket()});
    struct Case { int type; const char* level; };
    const Case cases[] = {{platform::kEventError, "user.err"}, {platform::kEventWarning, "user.warning"},
                          {platform::kEventSuccess, "user.notice"}, {platform::kEventInformation, "user.info"},
                          {platform::kEventAuditSuccess, "user.info"}};
    for (const Case& c : cases)
        writer.write(entry(std::string("severity ") + c.level, c.type));
    // Information and audit success both give user.info.
    const std::string lines = syslog.waitFor("priorities", "severity user.info");
    for (const Case& c : cases)
        EXPECT_NE(lines.find(std::string(c.level) + " Orvanta[" + std::to_string(::getpid()) + "]: severity " + c.level),
                  std::string::npos)
            << lines;
}

// The private syslog server writes its own start message into its folder,
// never to the machine's log, and keeps it out of the files the tests read.
TEST(EventLogWriter, TheTestSyslogKeepsItsOwnMessagesInItsFolder)
{
    SyslogServer syslog;
    ASSERT_TRUE(syslog.ready()) << syslog.why();
    const std::string own = syslog.waitFor("rsyslogd.log", "] start");
    EXPECT_NE(own.find("rsyslogd: [origin software=\"rsyslogd\""), std::string::npos) << own;
    const EventLogWriter writer(EventLogPaths{"/nonexistent/journal", syslog.socket()});
    writer.write(entry("after the start", platform::kEventInformation));
    for (const char* file : {"syslog", "priorities"}) {
        const std::string lines = syslog.waitFor(file, "after the start");
        EXPECT_NE(lines.find("after the start"), std::string::npos) << file << ": " << lines;
        EXPECT_EQ(lines.find("rsyslogd"), std::string::npos) << file << ": " << lines;
    }
}

TEST(EventLogWriter, WithNoListenerTheSocketErrorIsReported)
{
    TempDir dir;
    // Neither socket exists in the fresh folder, so the error is the text for ENOENT.
    EXPECT_EQ(failure(EventLogWriter(EventLogPaths{dir.file("journal"), dir.file("log")}),
                      entry("x", platform::kEventError)),
              "No such file or directory");
    // A path of 201 bytes is longer than sun_path can hold, so the write fails with ENAMETOOLONG
    // instead of trying to send.
    const EventLogWriter tooLong(EventLogPaths{dir.file("journal"), "/" + std::string(200, 'a')});
    EXPECT_EQ(failure(tooLong, entry("x", platform::kEventError)), "File name too long");
}

TEST(EventLogWriter, TheDefaultPathsAreSettable)
{
    JournalListener journal;
    const EventLogPaths before = EventLogWriter::defaultPaths();
    EXPECT_EQ(EventLogPaths{}.journalSocket, "/run/systemd/journal/socket");
    EXPECT_EQ(EventLogPaths{}.syslogSocket, "/dev/log");
    // The tests' environment keeps every test off the host's journal.
    const auto env = [](const char* name) { const char* v = std::getenv(name); return std::string(v ? v : "(unset)"); };
    // The defaults come from these variables when they are set, which keeps the tests off the
    // host's sockets.
    EXPECT_EQ(before.journalSocket, env("ORV_JOURNAL_SOCKET"));
    EXPECT_EQ(before.syslogSocket, env("ORV_SYSLOG_SOCKET"));
    EventLogWriter::setDefaultPaths(EventLogPaths{journal.path(), "/nonexistent"});
    EventLogWriter().write(entry("through the default", platform::kEventWarning));
    // The defaults are put back before any assertion can end the test, so later tests never see
    // the changed paths.
    EventLogWriter::setDefaultPaths(before);
    const auto fields = journal.receive();
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->at("MESSAGE"), "through the default");
}

TEST(EventLogWriter, SyslogLineFollowsRfc3164)
{
    std::tm tm{};
    // Month index 2 is March. With tm_isdst at -1, mktime reads the fields as local time, and the
    // expected text matches only if syslogLine formats in local time too. PRI 11 is facility 1
    // times 8 plus severity 3, and the day is padded to two characters with a space.
    tm.tm_year = 126;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 7;
    tm.tm_min = 8;
    tm.tm_sec = 9;
    tm.tm_isdst = -1;
    const std::time_t when = std::mktime(&tm);
    EXPECT_EQ(EventLogWriter::syslogLine(entry("disk full", platform::kEventError), when, 42),
              "<11>Mar  5 07:08:09 Orvanta[42]: disk full");
}

} // namespace
