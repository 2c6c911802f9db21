// Failed action runs are told where a headless user looks: one line each in
// the maintain log, and the same line in the journal the service sets;
// runs that succeed leave none, and no line carries a password.
#include "logs/LCActionFailureReport.h"

#include "common/Cryptography.h"
#include "common/LCMaintainLog.h"
#include "common/LCOptions.h"
#include "model/LNEnums.h"
#include "TempDir.h"
#include "MaintainLogLines.h"
#include "support/ActionRun.h"
#include "support/SmtpPeer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records what the journal is given; installed for its lifetime.
class FakeJournal
{
public:
    FakeJournal()
    {
        LCActionFailureReport::setJournal([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(line);
        });
    }
    ~FakeJournal() { LCActionFailureReport::setJournal(nullptr); }
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

std::vector<std::string> linesWith(const std::string& text, const std::string& part)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos)
            out.push_back(line);
    }
    return out;
}

class ActionFailureReport : public ::testing::Test
{
protected:
    void SetUp() override { LCMaintainLog::instance()->open(dir_.file("maintain.log")); }
    void TearDown() override
    {
        LCMaintainLog::instance()->close();
        LCOptions& o = *LCOptions::instance();
        for (const char* key : {"mail_smtp", "mail_port", "mail_auth", "mail_login", "mail_passwd"})
            o.setString(key, "");
    }
    // The process's options, which a run reads, pointed at the peer.
    void mailThrough(const SmtpPeer& peer, const std::string& password)
    {
        LCOptions& o = *LCOptions::instance();
        o.setString("mail_smtp", "127.0.0.1");
        o.setInt("mail_port", peer.port());
        o.setBool("mail_auth", true);
        o.setString("mail_login", "mailer");
        o.setString("mail_passwd", password);
    }

    TempDir dir_;
    ActionHost host_;
};

} // namespace

// A mail server that refuses every alert no longer goes unnoticed: each
// failed run leaves one line with the action, its kind, the monitor and
// the server's text, in the maintain log and in the journal.
TEST_F(ActionFailureReport, EachFailedRunWritesOneLine)
{
    SmtpPeer peer({});
    mailThrough(peer, "wrong-pass-42");
    FakeJournal journal;
    LNAction* mail = host_.add(ActionMsgEmail, "mail the admin",
                               {{"to", "bob@orv.test"}, {"from", "orv@orv.test"}, {"message", "%MONITOR_NAME% down"}});
    LNAction* file = host_.add(ActionAlertFile, "note it", {{"file", dir_.file("alerts.txt")}, {"message", "down"}});
    LNAction* program = host_.add(ActionExecApp, "run the fixer", {{"application", dir_.file("no-fixer")}});
    host_.run(mail);
    host_.run(mail);
    host_.run(file);
    host_.run(program);
    LCMaintainLog::instance()->close();

    const std::string mailLine = "Action \"mail the admin\" (e-mail) of monitor \"web01\" on \"srv\" failed: "
                                 "SMTP server wrong reply (535 5.7.8 Error: authentication failed).";
    const std::string programLine = "Action \"run the fixer\" (program) of monitor \"web01\" on \"srv\" failed: Can not start \"" +
                                    dir_.file("no-fixer") + "\": No such file or directory";
    const std::string maintain = dir_.read("maintain.log");
    const std::vector<std::string> lines = linesWith(maintain, "Action \"");
    ASSERT_EQ(lines.size(), 3u) << maintain;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& expected = i < 2 ? mailLine : programLine;
        ASSERT_GE(lines[i].size(), expected.size());
        EXPECT_EQ(lines[i].substr(lines[i].size() - expected.size()), expected) << lines[i];
    }
    EXPECT_TRUE(linesWith(maintain, "note it").empty()) << "a run that succeeded is no failure";
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{mailLine, mailLine, programLine}));

    for (const std::string& secret : {std::string("wrong-pass-42"), base64Encode(std::string("wrong-pass-42"))})
        EXPECT_EQ(maintain.find(secret), std::string::npos) << secret;
}

// Without a journal (not the service) the maintain log still gets the line.
TEST_F(ActionFailureReport, WithoutAJournalOnlyTheMaintainLog)
{
    LNAction* program = host_.add(ActionExecApp, "run the fixer", {{"application", dir_.file("no-fixer")}});
    host_.run(program);
    LCMaintainLog::instance()->close();
    EXPECT_EQ(linesWith(dir_.read("maintain.log"), "Action \"run the fixer\" (program)").size(), 1u);
}

// A run whose record cannot be written (here the journal throws) says so in
// the maintain log. Every line that run leaves there, found by reading the
// whole file, begins with the time it was written and names no place in
// the program's sources: a reader of the log sees when, not where.
TEST_F(ActionFailureReport, EveryLineARunLeavesSaysWhenAndNoSourcePlace)
{
    LCActionFailureReport::setJournal([](const std::string&) { throw std::runtime_error("journal gone"); });
    LNAction* program = host_.add(ActionExecApp, "run the fixer", {{"application", dir_.file("no-fixer")}});
    host_.run(program);
    LCActionFailureReport::setJournal(nullptr);
    LCMaintainLog::instance()->close();

    const std::string maintain = dir_.read("maintain.log");
    const std::vector<std::string> lines = maintainlog::lines(maintain);
    ASSERT_FALSE(lines.empty()) << "the run left nothing in the maintain log";
    const std::string unwritten = "Action " + std::to_string(program->id()) + " left no log record";
    int told = 0;
    for (const std::string& line : lines) {
        EXPECT_TRUE(maintainlog::stamped(line)) << line;
        EXPECT_FALSE(maintainlog::namesASourcePlace(line)) << line;
        told += maintainlog::endsWith(line, unwritten) ? 1 : 0;
    }
    EXPECT_EQ(told, 1) << maintain;
    EXPECT_EQ(linesWith(maintain, "Action \"run the fixer\" (program)").size(), 1u) << maintain;
}

TEST(ActionFailureReportLine, NamesEveryKindAndKeepsToOneLine)
{
    LCActionRecord record;
    record.setField("ACTION_NAME", "restart\nweb");
    record.setField("MONITOR_NAME", "web01");
    record.setField("DEVICE_NAME", "srv");
    record.setField("RESULT", "first\r\nsecond " + std::string(2000, 'x'));
    record.setIntField("ACTION_TYPE", ActionRestartServ);
    record.setBoolField("IS_ERROR", false);
    EXPECT_EQ(LCActionFailureReport::line(record), "");
    record.setBoolField("IS_ERROR", true);
    const std::string line = LCActionFailureReport::line(record);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(line.rfind("Action \"restart web\" (service restart) of monitor \"web01\" on \"srv\" failed: first  second xxx", 0), 0u)
        << line;
    EXPECT_LT(line.size(), 1200u);

    const char* const words[] = {"message box", "file line", "tray balloon", "sound", "program", "e-mail",
                                 "XMPP message", "event log", "computer restart", "service restart", "script"};
    for (int type = ActionAlertMsg; type <= ActionExecScript; ++type)
        EXPECT_EQ(LCActionFailureReport::kindWord(type), words[type - 1]);
}

// Each field of the line comes from the project or a peer and may hold a
// line break or be very long: none may break the line or make it endless.
TEST(ActionFailureReportLine, EveryFieldKeepsToOneLine)
{
    const char* const fields[] = {"ACTION_NAME", "MONITOR_NAME", "DEVICE_NAME", "RESULT"};
    for (const char* field : fields) {
        for (const std::string& value : {std::string("up\r\ndown\nagain\r"), "long " + std::string(5000, 'z')}) {
            SCOPED_TRACE(std::string(field) + ": " + value.substr(0, 20));
            LCActionRecord record;
            record.setField("ACTION_NAME", "restart web");
            record.setField("MONITOR_NAME", "web01");
            record.setField("DEVICE_NAME", "srv");
            record.setField("RESULT", "refused");
            record.setIntField("ACTION_TYPE", ActionRestartServ);
            record.setBoolField("IS_ERROR", true);
            record.setField(field, value);
            const std::string line = LCActionFailureReport::line(record);
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
            EXPECT_LT(line.size(), 1200u);
            if (value[0] == 'u')
                EXPECT_NE(line.find("up  down again"), std::string::npos) << line;
            else
                EXPECT_NE(line.find("long zzz"), std::string::npos) << line;
        }
    }
}
