/*
 * Builds a small network in orv's model through a ProjectHarness and saves it with the project
 * saver. readWithOrv loads a file into a fresh harness and compares the elements it built, kind by
 * kind, with the elements counted in the file's XML. The remaining helpers give tests a monitor's
 * settings, deeply nested project text, and an element looked up by its id attribute.
 */
#include "sample/OrvSample.h"

#include "model/LNAction.h"
#include "project/LNConnector.h"
#include "project/LNActionFactory.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNNode.h"
#include "common/LCXmlDocument.h"

#include <gtest/gtest.h>

// Every element is made with id 0. The checks at the end expect the ids that this insertion order
// gives, matching the OrvSample constants.
std::string writeOrvSample(const std::string& path)
{
    ProjectHarness h;
    LNTreeInterface& f = h.facade;
    auto* siteA = new LNGroup(0, "Site A");
    siteA->setGroupType(GroupOfDevices);
    // Site A and Site B both go under the element with id 1.
    const auto a = f.insertGroup(std::unique_ptr<LNGroup>(siteA), f.findById(1));
    auto* router = new LNDevice(0, siteA, "router", "127.0.0.1");
    router->setUser("admin");
    router->setPassword("S3cret!");
    const auto r = f.insertDevice(std::unique_ptr<LNDevice>(router), a);
    auto* ftp = new LNMonitor(0, router, "FTP", MonitorFtp, 300);
    ftp->setParam("usrName", "anon");
    ftp->setParam("usrPassword", "ftp-pass");
    f.insertMonitor(std::unique_ptr<LNMonitor>(ftp), r, false);
    // The action is attached straight to the FTP monitor, not through the facade.
    LNAction* act = LNActionFactory::create(ActionExecApp, ftp);
    act->setName("Restart");
    act->setParam("command", "/usr/bin/true");
    act->setParam("x_token", "t0ken & <more>");
    ftp->addAction(act);
    auto* tcp = new LNMonitor(0, router, "TCP", MonitorTcp, 60);
    tcp->setParam("serverPort", "22");
    tcp->setParam("x_key", "k3y");
    f.insertMonitor(std::unique_ptr<LNMonitor>(tcp), r, false);
    auto* sw = new LNDevice(0, siteA, "switch", "127.0.0.2");
    sw->setAutoResolve(false);
    f.insertDevice(std::unique_ptr<LNDevice>(sw), a);

    auto* siteB = new LNGroup(0, "Site B");
    const auto b = f.insertGroup(std::unique_ptr<LNGroup>(siteB), f.findById(1));
    auto* inner = new LNGroup(0, "Inner");
    const auto in = f.insertGroup(std::unique_ptr<LNGroup>(inner), b);
    auto* deep = new LNDevice(0, inner, "deep", "127.0.0.3");
    deep->setHostName("deep.test");
    deep->setAutoResolve(true);
    f.insertDevice(std::unique_ptr<LNDevice>(deep), in);
    auto* printer = new LNDevice(0, siteB, "printer", "127.0.0.4");
    // A group holding groups and devices at once: orv writes what it holds.
    f.insertDevice(std::unique_ptr<LNDevice>(printer), b);
    // The group type is set only after the printer goes in, so Site B holds Inner and a device at
    // once.
    siteB->setGroupType(GroupOfGroups);
    const auto node = f.insertNode(0, 30, 40, b);

    h.connectors().append(std::make_unique<LNConnector>(router, sw));
    h.connectors().append(std::make_unique<LNConnector>(deep, *node));

    EXPECT_EQ(router->id(), OrvSample::kRouter);
    EXPECT_EQ(tcp->id(), OrvSample::kTcp);
    EXPECT_EQ(printer->id(), OrvSample::kPrinter);
    EXPECT_EQ((*node)->id(), OrvSample::kNode);
    // The path is queued on the harness's user before saveAs, and the written bytes are returned
    // to the caller.
    h.user.files.push_back(path);
    EXPECT_EQ(h.project.saveAs(), QplProject::Done);
    return readFile(path);
}

namespace {

// Counts the elements named `name` at or below `e`. It does not look inside a Monitor, so whatever
// a monitor nests, such as its Action, is left out. A Monitor still counts itself.
int countElements(const LCXmlElement& e, const std::string& name)
{
    int n = e.name() == name;
    if (e.name() != "Monitor")
        for (const LCXmlElement& c : e.children())
            n += countElements(c, name);
    return n;
}

} // namespace

OrvReading readWithOrv(const std::string& path)
{
    OrvReading reading;
    // The harness is kept in the result, so callers can inspect the loaded project, for example
    // its lines.
    reading.orv = std::make_unique<ProjectHarness>();
    ProjectHarness& h = *reading.orv;
    // Any warning counts as a refusal, even when openFile reports Done; only the first warning is
    // quoted.
    if (h.project.openFile(path) != QplProject::Done || !h.user.warnings.empty()) {
        reading.problem = "orv refused the file";
        if (!h.user.warnings.empty())
            reading.problem += ": " + h.user.warnings.front();
        return reading;
    }
    LCXmlDocument doc;
    doc.parse(readFile(path));
    const struct { const char* name; int kind; int roots; } kinds[] = {
        {"Group", ElementGroup, 4}, {"Device", ElementDevice, 0}, {"Node", ElementNode, 0}, {"Monitor", ElementMonitor, 0}};
    for (const auto& k : kinds) {
        const int inFile = countElements(doc.root(), k.name);
        // Four built groups have no Group element in the file, so they are subtracted before the
        // built count is compared with the file's count.
        const int built = static_cast<int>(h.elements(k.kind).size()) - k.roots;
        if (inFile != built)
            reading.problem += std::string(k.name) + ": " + std::to_string(inFile) + " in the file, " + std::to_string(built) + " built; ";
    }
    return reading;
}

// Gives an empty map for an unknown id. Action keys carry the action's index, so the first
// action's command is stored under "action 0 command", and names sit under "(name)" keys.
std::map<std::string, std::string> monitorSettings(ProjectHarness& h, int id)
{
    std::map<std::string, std::string> all;
    LNMonitor* m = h.monitor(id);
    if (!m)
        return all;
    all = m->params();
    all["(name)"] = m->name();
    int k = 0;
    for (LNAction* a : m->actionList()) {
        for (const auto& [key, value] : a->params())
            all["action " + std::to_string(k) + " " + key] = value;
        all["action " + std::to_string(k) + " (name)"] = a->name();
        ++k;
    }
    return all;
}

// For example, depth 2 gives two Group elements with ids 1 and 2 wrapped around `bottom`, then
// `after`, then Connections, all inside NetProject.
std::string nestedGroups(int depth, const std::string& bottom, const std::string& after)
{
    std::string xml = "<NetProject>";
    for (int i = 1; i <= depth; ++i)
        xml += "<Group id=\"" + std::to_string(i) + "\" name=\"g\">";
    xml += bottom;
    for (int i = 0; i < depth; ++i)
        xml += "</Group>";
    return xml + after + "<Connections/></NetProject>";
}

// Searches depth first, checking an element before its children, and returns the first match. The
// truth test on `found` tells a hit apart from the empty element that a miss returns.
LCXmlElement byId(const LCXmlElement& e, int id)
{
    if (e.hasAttribute("id") && e.attribute("id") == std::to_string(id))
        return e;
    for (const LCXmlElement& c : e.children())
        if (LCXmlElement found = byId(c, id))
            return found;
    return {};
}
