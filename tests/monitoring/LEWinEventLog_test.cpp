/*
 * Tests LEWinEventLog::check_monitor against a journal file that SetUp writes into a temporary
 * directory and makes EventJournal's default location; TearDown resets that location. Each test
 * builds its monitor through monitor(), which sets the Application log before applying the case's
 * params, so a case can override it. The tests compare the status text and the returned code, the
 * error text for inputs the check refuses, and the color and text that runProbe writes for the
 * whole check.
 */
#include "monitoring/LEWinEventLog.h"

#include "platform/EventJournal.h"
#include "common/LCError.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "JournalFixture.h"
#include "ProbeRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

class LEWinEventLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The record times and since come from this one clock reading, so the 24-hour window and
        // the from filter cut at the same point: records an hour old fall inside it, and the one
        // 30 hours old falls outside.
        const long long now = std::time(nullptr);
        std::vector<JournalEntry> entries;
        // 120 application records, 7 of them backup errors about a full disk
        // written in the last day, one such error written 30 hours ago, near
        // misses in each filter, and a kernel record of the other log.
        for (int i = 0; i < 120; ++i) {
            // 110 of the 120 records keep these webapp fields with priority 6 and id 1, written an
            // hour ago. The other ten are the seven backup errors and the near misses for i = 1, 2
            // and 3.
            std::map<std::string, std::string> f = {{"SYSLOG_IDENTIFIER", "webapp"}, {"PRIORITY", "6"},
                                                    {"MESSAGE", "request served"}, {"EVENT_ID", "1"}};
            long long when = now - 3600;
            // This picks i = 5, 22, 39, 56, 73, 90 and 107. The odd ones get id 66536, which is
            // 1000 + 65536, so only a filter on the low 16 bits counts all seven as 1000.
            if (i % 17 == 5)
                f = {{"SYSLOG_IDENTIFIER", "backup"}, {"PRIORITY", "3"}, {"MESSAGE", "disk full on /srv"},
                     {"EVENT_ID", std::to_string(1000 + 65536 * (i % 2))}};
            else if (i == 1)
                f = {{"SYSLOG_IDENTIFIER", "backup"}, {"PRIORITY", "3"}, {"MESSAGE", "disk full on /srv"},
                     {"EVENT_ID", "1000"}}, when = now - 30 * 3600;
            else if (i == 2)
                f = {{"SYSLOG_IDENTIFIER", "backup"}, {"PRIORITY", "4"}, {"MESSAGE", "disk full soon"}, {"EVENT_ID", "1000"}};
            else if (i == 3)
                f = {{"SYSLOG_IDENTIFIER", "Backup"}, {"PRIORITY", "3"}, {"MESSAGE", "disk full"}, {"EVENT_ID", "1000"}};
            entries.push_back(journalEntry(when, f));
        }
        // This record is written now and matches the backup, error and message filters, yet every
        // count below stays out of 120, so the check does not count this kernel-transport record
        // in the Application log.
        entries.push_back(journalEntry(now, {{"_TRANSPORT", "kernel"}, {"SYSLOG_IDENTIFIER", "backup"}, {"PRIORITY", "3"},
                                             {"MESSAGE", "disk full"}}));
        const std::string file = writeJournal(dir.path(), "app", entries);
        // A fatal assertion in SetUp makes gtest skip the test body.
        ASSERT_FALSE(file.empty());
        platform::EventJournal::setDefaultLocation({{file}, {}, {}, true});
        since = now - 24 * 3600;
    }
    void TearDown() override { platform::EventJournal::setDefaultLocation({}); }

    // Each call replaces device and mon, so a reference returned earlier is gone after the next
    // call; every caller uses one monitor before asking for another.
    LNMonitor& monitor(const std::map<std::string, std::string>& params, const std::string& ip = "")
    {
        // An empty ip is this computer; the error test shows that an address makes the check
        // refuse the device.
        device = std::make_unique<LNDevice>(10, nullptr, "this computer", ip);
        mon = std::make_unique<LNMonitor>(11, device.get(), "events", 10, 60);
        mon->setParam("journal", "Application");
        for (const auto& [k, v] : params)
            mon->setParam(k, v);
        return *mon;
    }

    TempDir dir;
    long long since = 0;
    std::unique_ptr<LNDevice> device;
    std::unique_ptr<LNMonitor> mon;
};

TEST_F(LEWinEventLogTest, CountsTheMatchingRecordsOfTheLog)
{
    std::string status;
    // The count is 7, not 10: the 30-hour-old error fails last 24, the priority-4 record fails
    // type error, and the record from Backup fails the case-sensitive source. The id filter passes
    // all seven, because 66536 keeps 1000 in its low 16 bits.
    const int result = LEWinEventLog::check_monitor(
        monitor({{"source", "backup"}, {"type", "error"}, {"message", "disk full"}, {"last", "24"}, {"id", "1000"},
                 {"rule", "equal"}, {"value", "7"}}),
        status);
    EXPECT_EQ(status, "Events matched: 7 out of 120.");
    EXPECT_EQ(result, 1);
}

TEST_F(LEWinEventLogTest, EachParameterNarrowsTheCount)
{
    struct Case { const char* name; std::map<std::string, std::string> params; const char* status; int result; };
    const std::string since24 = std::to_string(since);
    // Counts from the fixture: source backup gives 7 + i1 + i2 = 9, so less 8 fails; priority 3
    // gives 7 + i1 + i3 = 9; priority 4 matches only i2; "Error" is no type word and counts the
    // 110 priority-6 records; id 1000 adds all three near misses for 10; both time filters drop
    // i1, leaving 8; "full on" matches the seven and i1. Without a rule and value, 0 matches gives
    // 2 and these counts above 0 give 1.
    const Case cases[] = {
        {"no filter, more than 0", {{"rule", "more"}, {"value", "0"}}, "Events matched: 120 out of 120.", 1},
        {"source", {{"source", "backup"}, {"rule", "less"}, {"value", "8"}}, "Events matched: 9 out of 120.", 2},
        {"source in other case", {{"source", "BACKUP"}}, "Events matched: 0 out of 120.", 2},
        {"error type", {{"type", "error"}}, "Events matched: 9 out of 120.", 1},
        {"warning type", {{"type", "warning"}}, "Events matched: 1 out of 120.", 1},
        {"unknown type word counts information", {{"type", "Error"}}, "Events matched: 110 out of 120.", 1},
        {"audit type", {{"type", "audit_success"}}, "Events matched: 0 out of 120.", 2},
        {"id by its low 16 bits", {{"id", "1000"}}, "Events matched: 10 out of 120.", 1},
        {"last hours", {{"source", "backup"}, {"last", "24"}}, "Events matched: 8 out of 120.", 1},
        {"from", {{"source", "backup"}, {"from", since24}}, "Events matched: 8 out of 120.", 1},
        {"message", {{"message", "full on"}}, "Events matched: 8 out of 120.", 1},
        {"less than 0", {{"message", "nothing like this"}, {"rule", "less"}, {"value", "0"}},
         "Events matched: 0 out of 120.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string status;
        // Because monitor() builds a fresh monitor for each case, no param carries over into the
        // next case.
        EXPECT_EQ(LEWinEventLog::check_monitor(monitor(c.params), status), c.result);
        EXPECT_EQ(status, c.status);
    }
}

TEST_F(LEWinEventLogTest, WhatCannotBeReadEndsBlackWithItsReason)
{
    struct Case { const char* name; std::map<std::string, std::string> params; std::string ip; const char* error; };
    const Case cases[] = {
        {"another computer", {}, "192.0.2.7",
         "The event log of another computer is not available here: only this computer's journal can be read."},
        {"unknown log", {{"journal", "Hardware"}}, "",
         "The event log \"Hardware\" does not exist here; this computer keeps \"Application\", \"System\" and \"Security\"."},
        {"from that is no number", {{"from", "yesterday"}}, "",
         "The event filter's \"from\" time \"yesterday\" is not a number of seconds."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string status;
        try {
            LEWinEventLog::check_monitor(monitor(c.params, c.ip), status);
            ADD_FAILURE() << "no error";
        } catch (const LCError& e) {
            EXPECT_EQ(e.message(), c.error);
        }
        // The status stays empty because each refusal throws before any count is written.
        EXPECT_EQ(status, "");
    }
    // This file in the temporary directory was never written, so the journal cannot be opened.
    // This check looks only at the exception type; the last test checks its text.
    platform::EventJournal::setDefaultLocation({{dir.file("gone.journal")}, {}, {}, true});
    std::string status;
    EXPECT_THROW(LEWinEventLog::check_monitor(monitor({}), status), LCError);
}

} // namespace

namespace {

TEST_F(LEWinEventLogTest, TheWholeCheckWritesTheCountIntoTheMonitor)
{
    // The filter is the same as in the first test, but without id. The count is still 7, so equal
    // 7 ends green.
    LNMonitor& m = monitor({{"source", "backup"}, {"type", "error"}, {"message", "disk full"}, {"last", "24"},
                            {"rule", "equal"}, {"value", "7"}});
    LNMonitor::Result r = runProbe<LEWinEventLog>(m);
    EXPECT_EQ(r.color, ColorGreen);
    EXPECT_EQ(r.statusText, "Events matched: 7 out of 120.");

    // The location changes after the monitor was built, and the next run still ends black, so the
    // journal is opened during each run. The status carries the system's text for the missing
    // file.
    platform::EventJournal::setDefaultLocation({{dir.file("gone.journal")}, {}, {}, true});
    r = runProbe<LEWinEventLog>(m);
    EXPECT_EQ(r.color, ColorBlack);
    EXPECT_EQ(r.statusText, "The journal cannot be opened: No such file or directory");
}

} // namespace
