// A project holding every action kind: what it saves is what it loaded, and
// firing its actions changes nothing of it.
#include "model/LNAction.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "project/LNActionFactory.h"
#include "support/ProjectHarness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using It = LNTreeInterface::iterator;

// Each kind with some of its keys, some left out, a secret and a text over
// two lines. Nothing here may reach past this machine or act on it: mail goes
// through the options' server (none is set, so no name is looked up), the
// XMPP action has no account, and the restart actions meet the tests'
// unreachable system bus.
const std::vector<std::pair<int, LNAction::Params>> kKinds = {
    {ActionAlertMsg, {{"message", "%MONITOR_NAME% down"}, {"type", "error"}}},
    {ActionAlertFile, {{"message", "line one\nline two"}, {"file", "%FILE%"}}},
    {ActionAlertPopup, {{"message", "up"}}},
    {ActionAlertSound, {{"sound", "/no/such/folder/ding.wav"}}},
    {ActionExecApp, {{"application", "/bin/true"}, {"cmd_line", "%IP_ADDRESS%"}}},
    {ActionMsgEmail, {{"to", "ops@localhost"}, {"subject", "%MONITOR_NAME%"}, {"transport", "options"}}},
    {ActionMsgJabber, {{"to", "ops@localhost"}, {"message", "x"}}},
    {ActionEventLog, {{"message", "event"}, {"type", "warning"}}},
    {ActionRestartComp, {{"user", "admin"}, {"x_passwd", "s3cret"}, {"auth", "true"}, {"force", "set"}}},
    {ActionRestartServ, {{"service", "cron"}, {"x_passwd", "pw"}, {"message", ""}}},
    {ActionExecScript, {{"source", "function main() { return 1; }"}, {"main", "main()"}, {"timeout", "5"}}},
};

TEST(QplProjectActions, EveryKindSavesAsLoadedBeforeAndAfterFiring)
{
    TempDir files;
    std::string text;
    {
        ProjectHarness h;
        auto* g = new LNGroup(0, "Servers");
        const It at = h.facade.insertGroup(std::unique_ptr<LNGroup>(g), h.facade.findById(1));
        auto* d = new LNDevice(0, g, "srv", "127.0.0.1");
        const It dat = h.facade.insertDevice(std::unique_ptr<LNDevice>(d), at);
        auto* m = new LNMonitor(0, d, "web01", MonitorHttp, 60);
        m->setTimeout(30);  // what a file without a time-out reads as
        h.facade.insertMonitor(std::unique_ptr<LNMonitor>(m), dat, false);
        int n = 0;
        for (const auto& [type, params] : kKinds) {
            LNAction* a = LNActionFactory::create(type, m);
            a->setName("kind " + std::to_string(type));
            a->setRed(true);
            a->setAfter(++n % 3 + 1);
            for (const auto& [key, value] : params)
                a->setParam(key, value == "%FILE%" ? files.file("lines.txt") : value);
            ASSERT_TRUE(m->addAction(a));
        }
        text = h.saved();
    }
    files.write("all-kinds.xml", text);

    ProjectHarness h;
    ASSERT_EQ(h.project.openFile(files.file("all-kinds.xml")), QplProject::Done);
    EXPECT_EQ(h.saved(), text);

    std::vector<LNAction*> actions;
    for (LNElement* e : h.elements(ElementMonitor)) {
        for (LNAction* a : static_cast<LNMonitor*>(e)->actionList())
            actions.push_back(a);
    }
    ASSERT_EQ(actions.size(), kKinds.size());
    for (LNAction* a : actions) {
        a->fire();
        a->wait();
    }
    EXPECT_NE(files.read("lines.txt").find("line one\nline two\n"), std::string::npos) << "the file action did run";
    EXPECT_EQ(h.saved(), text);
}

} // namespace
