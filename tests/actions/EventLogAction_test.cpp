/*
 * Tests that an action's event-log entry reaches the system log: through syslog when no journal
 * socket exists, and through the journal with its type, category and id fields. It also checks
 * that failures name the log that failed. Each test swaps the writer's default socket paths with
 * WriterPaths, whose destructor puts the previous paths back, so no case leaks its paths into
 * another. The entry text is the action's message after macro expansion, and its source is the
 * last argument to writeEventLogEntry.
 */
#include "actions/EventLogAction.h"
#include "support/MonitorMacro.h"

#include "common/LCError.h"
#include "platform/EventJournal.h"
#include "platform/EventLogWriter.h"

#include "JournalListener.h"
#include "SyslogServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

// Points the writer at the given sockets for one test.
struct WriterPaths
{
    // Saves the current defaults before replacing them, so the destructor can restore them even
    // when an assertion ends the test early.
    explicit WriterPaths(const platform::EventLogPaths& paths) : saved(platform::EventLogWriter::defaultPaths())
    {
        platform::EventLogWriter::setDefaultPaths(paths);
    }
    ~WriterPaths() { platform::EventLogWriter::setDefaultPaths(saved); }
    platform::EventLogPaths saved;
};

TEST(EventLogAction, AnAuditFailureReachesSyslogAndTheEventLogCheck)
{
    SyslogServer syslog;
    ASSERT_TRUE(syslog.ready()) << syslog.why();
    TempDir dir;
    // The journal path names a file that is never created, so the writer finds no journal and
    // falls back to the syslog socket.
    WriterPaths paths({dir.file("no-journal"), syslog.socket()});
    const ActionParams params = {{"message", "%MONITOR_NAME% down"}, {"type", "audit_failure"}};
    // The returned text is the expanded message: expandWeb01 turns %MONITOR_NAME% into web01.
    EXPECT_EQ(writeEventLogEntry(params, expandWeb01, "Orvanta"), "web01 down");
    const std::string lines = syslog.waitFor("priorities", "web01 down");
    // An audit_failure entry goes out at warning priority under the user facility, tagged with the
    // source name and a bracketed value ahead of the message.
    EXPECT_NE(lines.find("user.warning Orvanta["), std::string::npos) << lines;
    EXPECT_NE(lines.find("]: web01 down"), std::string::npos) << lines;

    // Reads the entry back from the syslog folder only, because the journal folder does not exist.
    // Exactly one match shows that the syslog line was parsed under the Application log with its
    // source.
    platform::EventLogLocation location;
    location.journalFolder = dir.file("no-journal-folder");
    location.syslogFolder = syslog.folder();
    platform::EventFilter filter;
    filter.source = "Orvanta";
    EXPECT_EQ(platform::EventJournal(location).count("Application", filter).matched, 1u);
}

TEST(EventLogAction, TheJournalEntryCarriesTypeCategoryAndId)
{
    JournalListener journal;
    // The syslog path cannot exist, so every entry in this test has to arrive on the journal
    // listener.
    WriterPaths paths({journal.path(), "/nonexistent/log"});
    struct Case { const char* type; const char* category; const char* priority; int eventType; const char* wantCategory; };
    // Priority follows the type: error gives 3, warning and audit_failure give 4, success gives 5,
    // and information and audit_success give 6. Type names compare with case, so Audit_success and
    // an empty type both fall back to information. Categories keep 16 bits: -1 becomes 65535 and
    // 65537 becomes 1, while none or no category gives 0.
    const Case cases[] = {
        {"error", "3", "3", platform::kEventError, "3"},
        {"warning", "", "4", platform::kEventWarning, "0"},
        {"information", "7", "6", platform::kEventInformation, "7"},
        {"success", "none", "5", platform::kEventSuccess, "0"},
        {"audit_success", "-1", "6", platform::kEventAuditSuccess, "65535"},
        {"audit_failure", "65537", "4", platform::kEventAuditFailure, "1"},
        {"Audit_success", "2", "6", platform::kEventInformation, "2"},
        {"", "2", "6", platform::kEventInformation, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ActionParams params = {{"message", "disk full"}, {"type", c.type}};
        // An empty category in the table means the parameter is left out, which is a different
        // input from passing none.
        if (*c.category)
            params["category"] = c.category;
        writeEventLogEntry(params, expandWeb01, "Orvanta");
        const auto fields = journal.receive();
        ASSERT_TRUE(fields);
        EXPECT_EQ(fields->at("PRIORITY"), c.priority);
        EXPECT_EQ(fields->at("EVENT_TYPE"), std::to_string(c.eventType));
        EXPECT_EQ(fields->at("EVENT_CATEGORY"), c.wantCategory);
        // The event id is the same for every type.
        EXPECT_EQ(fields->at("EVENT_ID"), "1073741825");
        EXPECT_EQ(fields->at("SYSLOG_IDENTIFIER"), "Orvanta");
        EXPECT_EQ(fields->at("MESSAGE_ID"), kEventLogMessageId);
    }
}

// With neither a journal nor syslog the failure names both and where they
// were looked for; a log that is there and refuses is named with its error.
TEST(EventLogAction, FailuresNameTheLogThatFailed)
{
    TempDir dir;
    // Longer than a socket address holds: the send fails, for a reason of
    // its own.
    const std::string tooLong = dir.file(std::string(120, 'j'));
    struct Case { const char* name; platform::EventLogPaths paths; std::string text; };
    // When both logs are absent, one message names both paths. A journal path that fails for
    // another reason is reported alone, and syslog is not tried. A missing journal with a failing
    // syslog names only syslog.
    const Case cases[] = {
        {"no journal, no syslog", {dir.file("journal"), dir.file("log")},
         "No system log takes the entry: neither the journal (" + dir.file("journal") + ") nor syslog (" + dir.file("log") +
             ") is there."},
        {"the journal fails", {tooLong, dir.file("log")},
         "Can not write the entry to the journal (" + tooLong + "): File name too long"},
        {"no journal, syslog fails", {dir.file("journal"), tooLong},
         "Can not write the entry to syslog (" + tooLong + "): File name too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop so that each case's paths are restored before the next case runs.
        WriterPaths paths(c.paths);
        try {
            // No type is given, so the entry takes the default type; only the failure text matters
            // here.
            writeEventLogEntry({{"message", "x"}}, expandWeb01, "Orvanta");
            ADD_FAILURE() << "no error";
        } catch (const LCError& e) {
            EXPECT_EQ(e.message(), c.text);
        }
    }
}

} // namespace
