// The eleven kinds as a whole: each code's class, each key's default, what
// every run shares (no key added, one record), and the kinds whose work this
// build does not carry yet.
#include "actions/LNAAlertFile.h"
#include "actions/LNAAlertMsg.h"
#include "actions/LNAAlertPopup.h"
#include "actions/LNAAlertSound.h"
#include "actions/LNAEventLog.h"
#include "actions/LNAExecApp.h"
#include "actions/LNAExecScript.h"
#include "platform/EventLogWriter.h"
#include "actions/LNAMsgEmail.h"
#include "actions/LNAMsgJabber.h"
#include "actions/LNARestartComp.h"
#include "actions/LNARestartServ.h"
#include "project/LNActionFactory.h"
#include "support/ActionRun.h"

#include "JournalListener.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace {

using Params = LNAction::Params;

// typeid on the dereferenced pointer checks the factory's dynamic class, not just the LNAction
// base.
TEST(LNActionKinds, EachCodeMakesItsOwnClass)
{
    LNMonitor monitor(3, nullptr, "M", MonitorIcmp, 60);
    const std::pair<int, const std::type_info*> kinds[] = {
        {ActionAlertMsg, &typeid(LNAAlertMsg)},       {ActionAlertFile, &typeid(LNAAlertFile)},
        {ActionAlertPopup, &typeid(LNAAlertPopup)},   {ActionAlertSound, &typeid(LNAAlertSound)},
        {ActionExecApp, &typeid(LNAExecApp)},         {ActionMsgEmail, &typeid(LNAMsgEmail)},
        {ActionMsgJabber, &typeid(LNAMsgJabber)},     {ActionEventLog, &typeid(LNAEventLog)},
        {ActionRestartComp, &typeid(LNARestartComp)}, {ActionRestartServ, &typeid(LNARestartServ)},
        {ActionExecScript, &typeid(LNAExecScript)},
    };
    for (const auto& [type, cls] : kinds) {
        SCOPED_TRACE(type);
        LNAction* a = LNActionFactory::create(type, &monitor);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(typeid(*a), *cls);
        EXPECT_EQ(a->type(), type);
        // Factory-made actions are released through LNAction::dispose.
        LNAction::dispose(a);
    }
}

// One row per kind and key: what the key reads as when the map lacks it,
// and a value that reads otherwise, so the row proves the key is the one
// read.
struct KeyRow
{
    // The action kind code used in the table below, such as 6 for e-mail and 7 for XMPP.
    int kind;
    const char* key;
    // Reads a map through the kind's read and renders the one field under test as text.
    std::function<std::string(const Params&)> setting;
    // What the field reads as when the key is absent.
    const char* missing;
    // A value to store under the key.
    const char* set;
    // What that stored value reads as, for example a timeout of "3" reads as 3000 milliseconds.
    const char* setReads;
};

// Wraps a per-kind getter so rows for different kinds share one function type. Each call builds
// fresh settings from the given map through Kind::read.
template <class Kind, class F>
std::function<std::string(const Params&)> field(F f)
{
    return [f](const Params& p) { return f(Kind::read(p)); };
}

std::string text(bool b) { return b ? "true" : "false"; }

// Some rows translate words into numbers: "error" becomes icon 3, "audit_failure" becomes event
// type 16, and "auto" or "set" become true. Kinds 5 and 11 have no rows here.
const KeyRow kKeys[] = {
    {1, "message", field<LNAAlertMsg>([](auto s) { return s.message; }), "", "hi", "hi"},
    {1, "caption", field<LNAAlertMsg>([](auto s) { return s.caption; }), "", "Disk", "Disk"},
    {1, "type", field<LNAAlertMsg>([](auto s) { return std::to_string(s.icon); }), "0", "error", "3"},
    {2, "message", field<LNAAlertFile>([](auto s) { return s.message; }), "", "line", "line"},
    {2, "file", field<LNAAlertFile>([](auto s) { return s.file; }), "", "/tmp/x", "/tmp/x"},
    {3, "message", field<LNAAlertPopup>([](auto s) { return s.message; }), "", "up", "up"},
    {3, "timeout", field<LNAAlertPopup>([](auto s) { return std::to_string(s.milliseconds); }), "10000", "3", "3000"},
    {4, "sound", field<LNAAlertSound>([](auto s) { return s.sound; }), "", "/a.wav", "/a.wav"},
    {6, "message", field<LNAMsgEmail>([](auto s) { return s.message; }), "", "body", "body"},
    {6, "subject", field<LNAMsgEmail>([](auto s) { return s.subject; }), "", "subj", "subj"},
    {6, "from", field<LNAMsgEmail>([](auto s) { return s.from; }), "", "a@b", "a@b"},
    {6, "to", field<LNAMsgEmail>([](auto s) { return s.to; }), "", "c@d", "c@d"},
    {6, "transport", field<LNAMsgEmail>([](auto s) { return text(s.direct); }), "false", "auto", "true"},
    {7, "message", field<LNAMsgJabber>([](auto s) { return s.message; }), "", "body", "body"},
    {7, "subject", field<LNAMsgJabber>([](auto s) { return s.subject; }), "", "subj", "subj"},
    {7, "to", field<LNAMsgJabber>([](auto s) { return s.to; }), "", "x@y", "x@y"},
    {8, "message", field<LNAEventLog>([](auto s) { return s.message; }), "", "event", "event"},
    {8, "type", field<LNAEventLog>([](auto s) { return std::to_string(s.eventType); }), "4", "audit_failure", "16"},
    {8, "category", field<LNAEventLog>([](auto s) { return std::to_string(s.category); }), "0", "7", "7"},
    {9, "user", field<LNARestartComp>([](auto s) { return s.user; }), "", "admin", "admin"},
    {9, "x_passwd", field<LNARestartComp>([](auto s) { return s.password; }), "", "pw", "pw"},
    {9, "message", field<LNARestartComp>([](auto s) { return s.message; }), "", "bye", "bye"},
    {9, "timeout", field<LNARestartComp>([](auto s) { return std::to_string(s.timeout); }), "0", "30", "30"},
    {9, "force", field<LNARestartComp>([](auto s) { return text(s.force); }), "false", "set", "true"},
    {9, "shutdown", field<LNARestartComp>([](auto s) { return text(s.shutdown); }), "false", "set", "true"},
    {10, "user", field<LNARestartServ>([](auto s) { return s.user; }), "", "admin", "admin"},
    {10, "x_passwd", field<LNARestartServ>([](auto s) { return s.password; }), "", "pw", "pw"},
    {10, "service", field<LNARestartServ>([](auto s) { return s.service; }), "", "cron", "cron"},
};

// Each row is checked three ways: with an empty map, with its set value, and with an empty string
// under the key.
TEST(LNActionKinds, AMissingKeyReadsAsItsDefault)
{
    for (const KeyRow& row : kKeys) {
        SCOPED_TRACE(std::to_string(row.kind) + " " + row.key);
        EXPECT_EQ(row.setting({}), row.missing);
        EXPECT_EQ(row.setting({{row.key, row.set}}), row.setReads);
        EXPECT_EQ(row.setting({{row.key, ""}}), row.missing) << "an empty value reads like a missing key";
    }
}

// Words are matched case-sensitively. "Warning", "Auto" and "Set" fall back as an unknown word
// would. A timeout given in seconds is multiplied by 1000 in a type wider than 32 bits, for
// example 2147483647 becomes 2147483647000.
TEST(LNActionKinds, WordsAndNumbersAreReadExactly)
{
    struct Case { const char* name; std::string got; std::string want; };
    const Case cases[] = {
        {"Warning is not warning", std::to_string(LNAAlertMsg::iconFor("Warning")), std::to_string(LNUserAlerts::IconInformation)},
        {"confirmation", std::to_string(LNAAlertMsg::iconFor("confirmation")), std::to_string(LNUserAlerts::IconQuestion)},
        {"warning", std::to_string(LNAAlertMsg::iconFor("warning")), std::to_string(LNUserAlerts::IconWarning)},
        {"information", std::to_string(LNAAlertMsg::iconFor("information")), std::to_string(LNUserAlerts::IconInformation)},
        {"event type success", std::to_string(LNAEventLog::eventTypeFor("success")), "0"},
        {"event type Error", std::to_string(LNAEventLog::eventTypeFor("Error")), "4"},
        {"balloon time without digits", std::to_string(LNAAlertPopup::read({{"timeout", "soon"}}).milliseconds), "0"},
        // Only a number written as the dialog writes one is read: the run
        // of any other text fails before the balloon (LNActionNumbers).
        {"balloon time with blanks, sign and tail", std::to_string(LNAAlertPopup::read({{"timeout", "  +7s"}}).milliseconds), "0"},
        {"balloon time", std::to_string(LNAAlertPopup::read({{"timeout", "7"}}).milliseconds), "7000"},
        {"balloon time negative", std::to_string(LNAAlertPopup::read({{"timeout", "-2"}}).milliseconds), "-2000"},
        {"balloon time beyond 32 bits in ms", std::to_string(LNAAlertPopup::read({{"timeout", "2147483647"}}).milliseconds),
         "2147483647000"},
        {"transport Auto", text(LNAMsgEmail::read({{"transport", "Auto"}}).direct), "false"},
        {"force Set", text(LNARestartComp::read({{"force", "Set"}}).force), "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

// The source and message file are fixed by the kind, not read from the parameters.
TEST(LNActionKinds, TheEventLogKindCarriesItsFixedSourceAndMessageFile)
{
    LNMonitor monitor(3, nullptr, "M", MonitorIcmp, 60);
    auto* a = static_cast<LNAEventLog*>(LNActionFactory::create(ActionEventLog, &monitor));
    EXPECT_EQ(a->eventSource(), "Orvanta");
    EXPECT_EQ(a->messageFile(), "eventsource.dll");
    LNAction::dispose(a);
}

// The category the action writes is the number it stores (a text the
// number rule refuses fails the run before anything is written).
TEST(LNActionKinds, TheEventLogActionWritesTheCategoryItStores)
{
    JournalListener journal;
    const platform::EventLogPaths saved = platform::EventLogWriter::defaultPaths();
    // The writer's default paths are pointed at the listener, so the entry can be read back.
    platform::EventLogWriter::setDefaultPaths({journal.path(), "/nonexistent/log"});
    ActionHost host;
    host.run(host.add(ActionEventLog, "log", {{"message", "disk full"}, {"category", "7"}}));
    const auto fields = journal.receive();
    // The defaults are restored before the ASSERT below, so a failed assertion cannot leave them
    // pointed at the listener.
    platform::EventLogWriter::setDefaultPaths(saved);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->at("EVENT_CATEGORY"), "7");
    EXPECT_EQ(recordsOf("log").size(), 1u);
}

// Given nothing they can work with (no program, no service, no script
// engine, no recipient), these kinds fail: one error record with the reason,
// and the run adds nothing to the action's parameters.
TEST(LNActionKinds, KindsThatCannotRunFailWithOneRecordAndKeepTheirSettings)
{
    ActionHost host;
    // Given only a message, each of these kinds lacks something it needs to run.
    for (int type : {ActionExecApp, ActionMsgEmail, ActionMsgJabber, ActionRestartServ, ActionExecScript}) {
        SCOPED_TRACE(type);
        const std::string name = "later " + std::to_string(type);
        LNAction* a = host.add(type, name, {{"message", "%MONITOR_NAME% down"}});
        host.run(a);
        EXPECT_TRUE(a->isError());
        const auto records = recordsOf(name);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_FALSE(records[0].value("RESULT").empty());
        EXPECT_EQ(records[0].value("IS_ERROR"), "true");
        EXPECT_EQ(records[0].value("ACTION_TYPE"), std::to_string(type));
        // The parameters stay exactly as given, with no defaults or results written back.
        EXPECT_EQ(a->params(), (Params{{"message", "%MONITOR_NAME% down"}}));
    }
}

TEST(LNActionKinds, ARunAddsNoKeyToTheActionsParameters)
{
    ActionHost host;
    FakeDesktop desktop;
    const Params given = {{"message", "x"}};  // no "caption", no "type", no "timeout"
    // Reading these kinds fills defaults for "caption", "type" and "timeout", but those defaults
    // must not appear in the stored parameters.
    for (int type : {ActionAlertMsg, ActionAlertPopup, ActionAlertFile, ActionAlertSound}) {
        SCOPED_TRACE(type);
        LNAction* a = host.add(type, "no key " + std::to_string(type), given);
        host.run(a);
        EXPECT_EQ(a->params(), given);
    }
}

} // namespace
