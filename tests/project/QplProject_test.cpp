/*
 * Drives the whole project open and save path through ProjectHarness, which supplies the element
 * tree facade, a fake engine and options. It also supplies a scripted user with files to pick,
 * answers to give, and recorded questions, warnings and filters, plus a temporary folder. Each
 * test opens fixture files or texts, edits the model, then compares saved text, file bytes, modes,
 * owners and the user's recorded messages. The tests cover byte-stable round trips and the
 * unsaved-changes answer. They also cover refusals that leave the current project untouched, the
 * questions asked before replacing a file, the password readability notice, and a stop requested
 * during a long load.
 */
#include "common/Cryptography.h"
#include "common/LCMaintainLog.h"
#include "common/LCXmlDocument.h"
#include "model/LNAction.h"
#include "project/LNActionFactory.h"
#include "project/LNConnector.h"
#include "project/LNMonitorXml.h"
#include "model/LNEnums.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "project/LNXmlValue.h"
#include "support/ProjectHarness.h"
#include "RunCommand.h"
#include "TextCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// fixtureFiles adds the bundled default project under ORV_SOURCE_DIR to these four, so tests that
// loop over it cover five files.
const std::string kFixtures[] = {"full.xml", "old-names.xml", "planwright.xml", "odd-structure.xml"};

std::vector<std::string> fixtureFiles()
{
    std::vector<std::string> files;
    for (const std::string& f : kFixtures)
        files.push_back(fixturePath(f));
    files.push_back(std::string(ORV_SOURCE_DIR) + "/programfolder/default.xml");
    return files;
}

int modeOf(const std::string& path)
{
    struct stat st {};
    // Only the permission bits (st_mode & 0777) are returned. A failed stat returns -1, which
    // never equals a mode.
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// The path is queued as the next file the scripted user picks, so saveAs takes it from the dialog.
// The result is QplProject's result code.
int savedAs(ProjectHarness& h, const std::string& path)
{
    h.user.files.push_back(path);
    return h.project.saveAs();
}

// Every "x_" value of a saved file: stored scrambled, and equal once
// unscrambled to the clear value in memory. Returns how many it checked.
int checkScrambled(ProjectHarness& h, const std::string& fileText)
{
    const ScramblerKey key;
    LCXmlDocument doc;
    doc.parse(fileText);
    int checked = 0;
    // The stored text must unscramble to the clear value in memory. For a non-empty value it must
    // also differ from that value.
    const auto check = [&](const std::string& stored, const std::string& clear, const std::string& where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(decryptPassword(key, stored), clear);
        if (!clear.empty()) {
            EXPECT_NE(stored, clear);
        }
        ++checked;
    };
    std::function<void(const LCXmlElement&)> walk = [&](const LCXmlElement& e) {
        // The id is read on every element. One without an id reads as -1, and only Device and
        // Monitor elements use it.
        const int id = LNXmlValue::readInt(e.attribute("id"));
        if (e.name() == "Device" && e.hasAttribute("x_passwd"))
            check(e.attribute("x_passwd"), h.device(id)->password(), "device " + std::to_string(id));
        if (e.name() == "Monitor") {
            LNMonitor* m = h.monitor(id);
            const LCXmlElement probe = e.firstChild();
            // Only the attributes of the Probe, the monitor's first child, are checked here.
            for (const auto& [name, value] : probe.attributes()) {
                if (!LNXmlValue::isScrambledName(name))
                    continue;
                const std::string plain = name.substr(2);
                // The four TCP dialogue passwords are held in memory under the name without x_.
                // Every other x_ parameter is held under its x_ name.
                const bool renamed = plain == "usrPassword" || plain == "password" || plain == "passwordSmtp" || plain == "passwordPop";
                check(value, m->getParam(renamed ? plain : name), "monitor " + std::to_string(id) + " " + name);
            }
            const std::vector<LNAction*> actions = m->actionList();
            // Action elements follow the Probe in the order of actionList, so the k-th sibling is
            // checked against the k-th action. An action's values are child elements, and the
            // stored text is compared with the parameter as LCOptions::escapeMultiline gives it.
            std::size_t k = 0;
            for (LCXmlElement a = probe.nextSibling(); a; a = a.nextSibling(), ++k)
                for (const LCXmlElement& p : a.children())
                    if (LNXmlValue::isScrambledName(p.name()))
                        check(p.text(), LCOptions::escapeMultiline(actions.at(k)->getParam(p.name())), "action " + p.name());
            // A monitor's children have all been handled, so the walk stops here.
            return;
        }
        // Groups, devices, nodes, Connections and the root are walked down recursively.
        for (const LCXmlElement& c : e.children())
            walk(c);
    };
    walk(doc.root());
    return checked;
}

} // namespace

TEST(QplProject, EveryFixtureSavesTheSameBytesTwice)
{
    for (const std::string& fixture : fixtureFiles()) {
        SCOPED_TRACE(fixture);
        ProjectHarness first;
        ASSERT_EQ(first.project.openFile(fixture), QplProject::Done);
        // Every fixture must load without a warning.
        EXPECT_TRUE(first.user.warnings.empty());
        // The name "one" is typed without an extension, so the file is written as one.xml and the
        // project takes that name.
        ASSERT_EQ(savedAs(first, first.dir.file("one")), QplProject::Done);
        const std::string one = first.dir.file("one.xml");
        EXPECT_EQ(first.project.fileName(), one);
        // The umask can only be read by setting it, so it is set to 0 and then put straight back.
        const mode_t umask = ::umask(0);
        ::umask(umask);
        // A new file gets 0660 less the umask. With umask 022 that is 0640, and with 077 it is
        // 0600.
        EXPECT_EQ(modeOf(one), static_cast<int>(0660 & ~umask)) << "the owner's and the group's as the umask lets";
        // xmllint must accept the saved file as well-formed. Its output goes into the failure
        // message.
        const CommandResult lint = runCommand("xmllint --noout " + shellQuote(one) + " 2>&1");
        EXPECT_EQ(lint.status, 0) << lint.output;
        const std::string bytes = readFile(one);
        const int scrambled = checkScrambled(first, bytes);
        if (fixture.ends_with("full.xml")) {
            // Eight is the count the message itemises for the full fixture: two x_passwd, four TCP
            // passwords and two action values.
            EXPECT_EQ(scrambled, 8) << "x_passwd twice, four TCP passwords, two action values";
        }

        ProjectHarness second;
        // The saved file is opened in a fresh harness and saved again. The second file must hold
        // the same bytes and give the same map lines and element counts.
        ASSERT_EQ(second.project.openFile(one), QplProject::Done);
        ASSERT_EQ(savedAs(second, second.dir.file("two.xml")), QplProject::Done);
        EXPECT_EQ(readFile(second.dir.file("two.xml")), bytes);
        EXPECT_EQ(second.lines(), first.lines());
        for (int kind : {ElementGroup, ElementDevice, ElementNode, ElementMonitor})
            EXPECT_EQ(second.elements(kind).size(), first.elements(kind).size()) << kind;
    }
}

TEST(QplProject, UnsavedChangesAreThoseSinceTheLastOpenSaveOrNewProject)
{
    ProjectHarness h;
    const auto addGroup = [&h] { h.facade.insertGroup(std::make_unique<LNGroup>(0, "more"), h.facade.findById(1)); };
    // A fresh harness holds only the root groups, which count as nothing to save.
    EXPECT_FALSE(h.project.hasUnsavedChanges()) << "only the root groups";
    addGroup();
    EXPECT_TRUE(h.project.hasUnsavedChanges()) << "never saved";

    // An open sets the baseline, so the freshly opened project has no unsaved changes.
    ASSERT_EQ(h.project.openFile(fixturePath("full.xml")), QplProject::Done);
    EXPECT_FALSE(h.project.hasUnsavedChanges());
    addGroup();
    EXPECT_TRUE(h.project.hasUnsavedChanges());
    ASSERT_EQ(savedAs(h, h.dir.file("saved.xml")), QplProject::Done);
    EXPECT_FALSE(h.project.hasUnsavedChanges());
    // Renaming a device counts as a change, not just inserting into the tree.
    static_cast<LNDevice*>(h.elements(ElementDevice).front())->setName("renamed");
    EXPECT_TRUE(h.project.hasUnsavedChanges());

    // newProject also sets a new baseline, so the project is clean until the next edit.
    h.project.newProject();
    EXPECT_FALSE(h.project.hasUnsavedChanges());
    addGroup();
    EXPECT_TRUE(h.project.hasUnsavedChanges());
}

// After an open the answer is kept in pieces, written side by side: it must
// stay the file texts' comparison, for an edit anywhere in the tree or on the
// map, and go back to "nothing to save" when the edit is undone.
TEST(QplProject, AfterAnOpenUnsavedChangesAreExactlyTheFileTextsDifference)
{
    for (const std::string& fixture : fixtureFiles()) {
        SCOPED_TRACE(fixture);
        ProjectHarness h;
        ASSERT_EQ(h.project.openFile(fixture), QplProject::Done);
        // The text saved straight after the open is the baseline. Every edit must change it, and
        // every undo must give it back byte for byte.
        const std::string opened = h.saved();
        ASSERT_FALSE(h.project.hasUnsavedChanges());

        const std::vector<LNElement*> devices = h.elements(ElementDevice);
        const std::vector<LNElement*> monitors = h.elements(ElementMonitor);
        const std::vector<LNElement*> groups = h.elements(ElementGroup);
        struct Edit
        {
            const char* name;
            std::function<void()> apply;
            std::function<void()> undo;
        };
        std::vector<Edit> edits;
        if (!devices.empty()) {
            auto* last = static_cast<LNDevice*>(devices.back());
            const std::string name = last->name();
            // Each edit captures its element and old value by copy, so undo restores exactly what
            // apply changed.
            edits.push_back({"the last device renamed", [=] { last->setName(name + "x"); }, [=] { last->setName(name); }});
            const int x = last->xpos();
            const int y = last->ypos();
            edits.push_back({"the last device moved on the map", [=] { last->setPosition(x + 1, y); },
                             [=] { last->setPosition(x, y); }});
        }
        if (!monitors.empty()) {
            auto* first = static_cast<LNMonitor*>(monitors.front());
            const int interval = first->interval();
            edits.push_back({"the interval of the first monitor", [=] { first->setInterval(interval + 1); },
                             [=] { first->setInterval(interval); }});
        }
        LNMonitor* added = nullptr;
        if (!devices.empty()) {
            // apply stores the new monitor in added, captured by reference, so that undo can
            // remove that same monitor.
            edits.push_back({"a monitor added to the first device",
                             [&, devices] {
                                 auto* device = static_cast<LNDevice*>(devices.front());
                                 auto monitor = std::make_unique<LNMonitor>(0, device, "added", MonitorTcp, 60);
                                 added = monitor.get();
                                 ASSERT_FALSE(h.facade.insertMonitor(std::move(monitor), h.facade.findById(device->id()),
                                                                     false).empty());
                             },
                             [&] { h.facade.removeMonitor(added, ElementMonitor); }});
        }
        LNConnector* line = nullptr;
        if (devices.size() >= 2) {
            // The line joins the first two devices. undo removes it through the pointer that apply
            // kept.
            edits.push_back({"a map line added",
                             [&, devices] {
                                 auto c = std::make_unique<LNConnector>(devices[0], devices[1]);
                                 line = c.get();
                                 h.connectors().append(std::move(c));
                             },
                             [&] { h.connectors().remove(line); }});
        }
        // The last group with an id above 4 is picked, which skips the root groups 1 to 4.
        const auto own = std::find_if(groups.rbegin(), groups.rend(), [](const LNElement* g) { return g->id() > 4; });
        if (own != groups.rend()) {
            auto* group = static_cast<LNGroup*>(*own);
            const std::string descr = group->description();
            edits.push_back({"the description of the last group", [=] { group->setDescription(descr + "!"); },
                             [=] { group->setDescription(descr); }});
        }
        for (const Edit& e : edits) {
            SCOPED_TRACE(e.name);
            e.apply();
            // Each edit must both change the saved text and be reported as an unsaved change.
            // After undo, both must be back to the opened state before the next edit runs.
            EXPECT_NE(h.saved(), opened) << "the edit changes the file text";
            EXPECT_TRUE(h.project.hasUnsavedChanges());
            e.undo();
            ASSERT_EQ(h.saved(), opened);
            EXPECT_FALSE(h.project.hasUnsavedChanges());
        }
    }
}

TEST(QplProject, TheFullFixtureLoadsEveryElementAndValue)
{
    ProjectHarness h;
    ASSERT_EQ(h.project.openFile(fixturePath("full.xml")), QplProject::Done);
    EXPECT_EQ(h.elements(ElementGroup).size(), 7u);
    EXPECT_EQ(h.elements(ElementDevice).size(), 3u);
    EXPECT_EQ(h.elements(ElementNode).size(), 2u);
    EXPECT_EQ(h.elements(ElementMonitor).size(), 24u);
    EXPECT_EQ(h.facade.deviceCount(), 3);
    EXPECT_EQ(h.facade.monitorCount(), 24);
    // lines() lists the map's connectors as "id-id". The full fixture's three lines form a chain
    // 7-20-12-22.
    EXPECT_EQ(h.lines(), (std::vector<std::string>{"7-20", "20-12", "12-22"}));
    EXPECT_EQ(h.project.version(), 3);
    // One open means one rebuild and one reset in the harness's counters.
    EXPECT_EQ(h.rebuilds, 1);
    EXPECT_EQ(h.resets, 1);

    EXPECT_EQ(h.group(6)->name(), "Web & mail <DMZ>");
    EXPECT_EQ(h.parentOf(6), h.group(5));
    EXPECT_EQ(h.parentOf(5), h.group(1));
    EXPECT_EQ(h.parentOf(36), h.group(1));
    EXPECT_EQ(h.device(7)->password(), "S3cret!");
    EXPECT_EQ(h.device(7)->parentGroup(), h.group(6));
    EXPECT_EQ(h.device(22)->name(), "Küche");
    EXPECT_EQ(h.monitor(9)->getParam("usrPassword"), "ftp-pass");
    EXPECT_EQ(h.monitor(9)->device(), h.device(7));
    EXPECT_EQ(h.monitor(10)->getParam("password"), "mailpass");
    EXPECT_EQ(h.monitor(11)->getParam("passwordPop"), "popsecret");
    EXPECT_EQ(h.monitor(11)->monitorKind(), MonitorMailRoundTrip);
    EXPECT_EQ(h.monitor(34)->monitorKind(), MonitorNone);
    // Monitor 34 has no kind chosen (MonitorNone), while monitor 35 reads as kind 0.
    EXPECT_EQ(h.monitor(35)->monitorKind(), 0);
    EXPECT_EQ(h.monitor(8)->runState(), RunScheduled);
    EXPECT_EQ(h.monitor(8)->timeout(), 5);

    LNAction* mail = h.monitor(10)->actionList().at(1);
    EXPECT_EQ(mail->name(), "Mail the admin");
    EXPECT_EQ(mail->type(), ActionMsgEmail);
    // The body keeps its "\n\r" pair of line breaks as it was loaded.
    EXPECT_EQ(mail->getParam("body"), "Result: %RESULT%\n\rTime: %TIME_STAMP%");
    // A secret holds one line as typed: the marks in it are its own.
    EXPECT_EQ(mail->getParam("x_secret"), "line one!$line two");
    // Values of only blanks and empty values survive as they are.
    EXPECT_EQ(mail->getParam("blanks"), "   ");
    EXPECT_EQ(mail->getParam("empty"), "");
    EXPECT_EQ(h.monitor(10)->actionList().at(0)->getParam("x_token"), "token-42");
    int actions = 0;
    for (LNElement* e : h.elements(ElementMonitor))
        actions += static_cast<LNMonitor*>(e)->actionCount();
    // Eleven actions in all across the 24 monitors.
    EXPECT_EQ(actions, 11);
}

TEST(QplProject, AnOldFileReadsLikeANewOneAndIsSavedInTheNewForm)
{
    ProjectHarness h;
    ASSERT_EQ(h.project.openFile(fixturePath("old-names.xml")), QplProject::Done);
    // A file without a version attribute is taken as version 2.
    EXPECT_EQ(h.project.version(), 2) << "no version attribute";
    LNMonitor* ftp = h.monitor(7);
    ASSERT_TRUE(ftp);
    EXPECT_EQ(ftp->monitorKind(), MonitorFtp);
    EXPECT_EQ(ftp->interval(), 90);
    EXPECT_EQ(ftp->timeout(), 15);
    EXPECT_EQ(ftp->runState(), RunScheduled);
    EXPECT_EQ(ftp->getParam("usrPassword"), "plain-old");
    const LNAction* a = ftp->actionList().at(0);
    EXPECT_TRUE(a->green());
    EXPECT_FALSE(a->red());
    EXPECT_EQ(a->after(), 2);
    EXPECT_EQ(a->name(), "Action");
    EXPECT_TRUE(a->enabled());
    EXPECT_EQ(h.monitor(8)->monitorKind(), MonitorImap);
    EXPECT_TRUE(h.device(6)->autoResolve());

    // Saving writes version 3 and the current names. The clear FTP password comes out only as
    // x_usrPassword, and no probeType is left.
    const std::string text = h.saved();
    EXPECT_NE(text.find("<NetProject version=\"3\">"), std::string::npos);
    EXPECT_NE(text.find("x_usrPassword=\""), std::string::npos);
    EXPECT_EQ(text.find("plain-old"), std::string::npos);
    EXPECT_EQ(text.find("probeType"), std::string::npos);
    EXPECT_NE(text.find("type=\"FTP\" interval=\"90\" timeout=\"15\""), std::string::npos);
}

TEST(QplProject, AFileOfTheProjectToolLoadsWithItsAdditions)
{
    ProjectHarness h;
    ASSERT_EQ(h.project.openFile(fixturePath("planwright.xml")), QplProject::Done);
    // The connector to element 8 has no element at its end, so only 6-9 is kept.
    EXPECT_EQ(h.lines(), std::vector<std::string>{"6-9"}) << "the line to the removed element 8 is dropped";
    for (int id : {13, 14}) {
        ASSERT_TRUE(h.group(id));
        EXPECT_EQ(h.parentOf(id), h.group(1));
        EXPECT_NE(h.group(id)->xpos(), 0) << "a group without a position is placed on the map";
    }
    EXPECT_NE(h.group(13)->xpos(), h.group(14)->xpos());
    // idCounter ends at the largest id read, 14, so the next insert is given 15.
    EXPECT_EQ(h.facade.tree()->idCounter, 14);
    auto* d = new LNDevice(0, h.group(13), "new", "");
    h.facade.insertDevice(std::unique_ptr<LNDevice>(d), h.facade.find(h.group(13)));
    EXPECT_EQ(d->id(), 15) << "new elements go on from the largest id read";
}

TEST(QplProject, ShapesThatLookOddLoadWhereTheyStood)
{
    ProjectHarness h;
    ASSERT_EQ(h.project.openFile(fixturePath("odd-structure.xml")), QplProject::Done);
    EXPECT_EQ(h.parentOf(5), h.group(1));
    EXPECT_EQ(h.device(5)->parentGroup(), h.group(1));
    EXPECT_EQ(h.parentOf(7), h.group(1)) << "a group after a device at the top";
    EXPECT_EQ(h.parentOf(8), h.group(7));
    // A monitor placed directly under a group has no device.
    EXPECT_EQ(h.monitor(8)->device(), nullptr);
    EXPECT_EQ(h.group(7)->groupType(), GroupOfMonitors);
    EXPECT_EQ(h.parentOf(10), h.group(9)) << "a subgroup of a group whose type says devices";
    EXPECT_EQ(h.parentOf(11), h.group(9));
    EXPECT_EQ(h.group(9)->groupType(), GroupOfDevices);
    EXPECT_EQ(h.parentOf(13), h.element(12)) << "a monitor of a map node";
    EXPECT_EQ(h.monitor(13)->device(), nullptr);
}

TEST(QplProject, WritesTheTreeInOrderAndAlwaysEndsWithConnections)
{
    ProjectHarness h;
    // An empty project saves as the XML declaration and a version 3 root holding only an empty
    // Connections element, indented by two spaces.
    EXPECT_EQ(h.saved(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NetProject version=\"3\">\n  <Connections />\n</NetProject>\n");

    auto* g = new LNGroup(0, "Servers");
    const auto at = h.facade.insertGroup(std::unique_ptr<LNGroup>(g), h.facade.findById(1));
    auto* d = new LNDevice(0, g, "srv", "127.0.0.1");
    const auto dat = h.facade.insertDevice(std::unique_ptr<LNDevice>(d), at);
    auto* m = new LNMonitor(0, d, "Ping", MonitorIcmp, 60);
    h.facade.insertMonitor(std::unique_ptr<LNMonitor>(m), dat, false);
    LNAction* a = LNActionFactory::create(ActionAlertMsg, m);
    m->addAction(a);
    LCXmlDocument doc;
    doc.parse(h.saved());
    const LCXmlElement group = doc.root().firstChild();
    ASSERT_EQ(group.name(), "Group");
    const LCXmlElement device = group.firstChild();
    ASSERT_EQ(device.name(), "Device");
    const LCXmlElement monitor = device.firstChild();
    ASSERT_EQ(monitor.name(), "Monitor");
    EXPECT_EQ(monitor.attribute("type"), "ICMP");
    EXPECT_EQ(monitor.firstChild().name(), "Probe");
    // The action follows the Probe, and ActionAlertMsg is written as type="1".
    EXPECT_EQ(monitor.firstChild().nextSibling().name(), "Action");
    EXPECT_EQ(monitor.firstChild().nextSibling().attribute("type"), "1");
    // Connections comes after the tree and is the last child of the root.
    EXPECT_EQ(group.nextSibling().name(), "Connections");
    EXPECT_FALSE(group.nextSibling().firstChild());
    EXPECT_FALSE(group.nextSibling().nextSibling());
}

TEST(QplProject, OpeningTakesTheOldMonitorsOutOfTheEngineOnlyWhenThereAreAny)
{
    ProjectHarness h;
    ASSERT_EQ(h.project.openFile(fixturePath("planwright.xml")), QplProject::Done);
    // Nothing had been added to the engine before this open, so nothing is removed.
    EXPECT_TRUE(h.engine.requestTexts().empty()) << "nothing to stop over an empty project";

    // startPendingMonitors hands the loaded monitors to the fake engine, which records each
    // request as text such as "add 7".
    h.facade.startPendingMonitors(false);
    EXPECT_EQ(h.engine.requestTexts(), (std::vector<std::string>{"add 7", "add 12"}));
    h.engine.clearRequests();
    ASSERT_EQ(h.project.openFile(fixturePath("old-names.xml")), QplProject::Done);
    // Opening another file first removes the old project's monitors from the engine, in the order
    // they were added.
    EXPECT_EQ(h.engine.requestTexts(), (std::vector<std::string>{"remove 7", "remove 12"}));
    EXPECT_FALSE(h.element(12)) << "the old project is gone";
    EXPECT_EQ(h.monitor(7)->name(), "FTP old");
}

TEST(QplProject, StartingAnOpenedProjectHandsEveryMonitorOverInOneRequest)
{
    for (const std::string& file : fixtureFiles()) {
        SCOPED_TRACE(file);
        ProjectHarness h;
        ASSERT_EQ(h.project.openFile(file), QplProject::Done);
        std::vector<int> inTree;
        // The ids of monitors in tree order, skipping null entries. Their count must match the
        // facade's monitorCount.
        for (auto it = h.facade.tree()->begin(); it != h.facade.tree()->end(); ++it)
            if (*it != nullptr && (*it)->kind() == ElementMonitor)
                inTree.push_back((*it)->id());
        ASSERT_EQ(static_cast<int>(inTree.size()), h.facade.monitorCount());

        // The true argument asks for the monitors to be started, which every request must carry.
        h.facade.startPendingMonitors(true);
        std::vector<int> added;
        for (const FakeEngine::Request& r : h.engine.requests()) {
            EXPECT_EQ(r.op, "add");
            // batch 1 on every request and a single bulk add mean that all monitors went in one
            // request. An empty tree makes no request at all.
            EXPECT_EQ(r.batch, 1) << "monitor " << r.monitorId << " came on its own";
            EXPECT_TRUE(r.start);
            added.push_back(r.monitorId);
        }
        EXPECT_EQ(added, inTree) << "every monitor, in tree order";
        EXPECT_EQ(h.engine.bulkAdds(), inTree.empty() ? 0 : 1) << "no empty request";
        for (int id : inTree)
            EXPECT_EQ(h.monitor(id)->runState(), RunScheduled) << "monitor " << id;
    }
}

TEST(QplProject, OpeningOverOnlyTheRootGroupsIsSafeWhateverTheirState)
{
    ProjectHarness h;
    // Inserting a device under the network root and removing it again
    // leaves the root saying it holds devices, which refuses groups.
    h.group(1)->setGroupType(GroupOfDevices);
    ASSERT_EQ(h.project.openFile(fixturePath("planwright.xml")), QplProject::Done);
    for (int id : {5, 13, 14})
        EXPECT_EQ(h.parentOf(id), h.group(1)) << id;
    // The open resets once, even though the root had been left saying that it holds devices.
    EXPECT_EQ(h.resets, 1);
}

TEST(QplProject, OpenFromTheOptionOrTheDialog)
{
    ProjectHarness h;
    // open(true) uses the last_opened option. With no such option it reports Done without a reset
    // or a rebuild.
    EXPECT_EQ(h.project.open(true), QplProject::Done) << "no last project: nothing to do";
    EXPECT_EQ(h.resets, 0);
    EXPECT_EQ(h.rebuilds, 0);

    // An empty pick is a cancelled dialog. The dialog still shows the one XML filter.
    h.user.files.push_back("");
    EXPECT_EQ(h.project.open(false), QplProject::Cancelled);
    EXPECT_EQ(h.user.filters, std::vector<std::string>{"XML files (*.xml)|*.XML"});
    EXPECT_EQ(h.resets, 0);

    h.user.files.push_back(fixturePath("planwright.xml"));
    EXPECT_EQ(h.project.open(false), QplProject::Done);
    // A successful open stores the path in last_opened and shows it as the display name.
    EXPECT_EQ(h.options.getString("last_opened"), fixturePath("planwright.xml"));
    EXPECT_EQ(h.project.displayName(), fixturePath("planwright.xml"));

    ProjectHarness next;
    next.options.setString("last_opened", fixturePath("old-names.xml"));
    EXPECT_EQ(next.project.open(true), QplProject::Done);
    EXPECT_TRUE(next.monitor(7));

    next.options.setString("last_opened", next.dir.file("gone.xml"));
    // A file that cannot be read gives one warning with the system's error text. The project and
    // file name opened before stay.
    EXPECT_EQ(next.project.open(true), QplProject::Refused);
    ASSERT_EQ(next.user.warnings.size(), 1u);
    EXPECT_EQ(next.user.warnings[0], "Error. Project file \"" + next.dir.file("gone.xml") + "\" could not be read: No such file or directory.");
    EXPECT_TRUE(next.monitor(7)) << "the project stays";
    EXPECT_EQ(next.project.fileName(), fixturePath("old-names.xml"));
}

TEST(QplProject, AnUnknownElementNameRefusesTheFileUnlessItIsInsideAMonitor)
{
    ProjectHarness h;
    ASSERT_EQ(h.project.openFile(fixturePath("planwright.xml")), QplProject::Done);
    const std::string before = h.saved();

    // Printer is no element name the project knows, so the whole file is refused. The current
    // project text and file name stay as they were.
    EXPECT_EQ(h.openText("<NetProject version='9'><Group id='5' name='g'><Printer id='6'/></Group><Connections/></NetProject>"),
              QplProject::Refused);
    EXPECT_EQ(h.user.warnings, std::vector<std::string>{"Error. Project parsing failed (<Printer>)! The project file \"" +
                                                        h.dir.file("project.xml") + "\" was not loaded."});
    EXPECT_EQ(h.saved(), before);
    EXPECT_EQ(h.project.fileName(), fixturePath("planwright.xml"));
    // The version is read before validation fails, so version() already shows the refused file's
    // 9.
    EXPECT_EQ(h.project.version(), 9) << "validation reads the version before it fails";

    // Inside a Monitor, the unknown Printer after the Probe does not refuse the file. Having no
    // type, it is not kept as an action either.
    EXPECT_EQ(h.openText("<NetProject><Group id='5' name='g'><Device id='6' name='d'>"
                         "<Monitor id='7' name='m' type='TCP'><Probe/><Printer/></Monitor></Device></Group><Connections/></NetProject>"),
              QplProject::Done);
    EXPECT_EQ(h.monitor(7)->actionCount(), 0);
}

TEST(QplProject, HostileFilesLoadSafelyOrAreRefusedWithAClearMessage)
{
    // Builds kMaxLevels+1 nested groups, one past the limit, each with its own id, so that only
    // the depth is refused.
    std::string deep = "<NetProject>";
    for (int i = 0; i < QplProject::kMaxLevels + 1; ++i)
        deep += "<Group id='" + std::to_string(100 + i) + "' name='g'>";
    for (int i = 0; i < QplProject::kMaxLevels + 1; ++i)
        deep += "</Group>";
    deep += "</NetProject>";

    using Check = std::function<void(ProjectHarness&)>;
    struct Case {
        const char* name;
        std::string xml;
        const char* refusal;  // null: loads
        Check check;
    };
    // refusal is a fragment of the one expected warning. For a file that loads, check inspects the
    // result instead.
    const Case cases[] = {
        {"malformed XML", "<NetProject><Group id='5' name='g'></NetProject>", "Error. Project parsing failed (Start-end tags mismatch at byte", {}},
        {"not UTF-8", "<NetProject><Group id='5' name='caf\xe9'/></NetProject>", "Error. Project parsing failed (text that is not UTF-8 in element <Group>)!", {}},
        {"attribute twice", "<NetProject><Group id='5' id='6' name='g'/></NetProject>", "given twice", {}},
        {"monitor directly under the project", "<NetProject><Monitor id='5' name='m' type='ICMP'><Probe/></Monitor></NetProject>",
         "Error. Project parsing failed (<Monitor> in <NetProject>)!", {}},
        {"group inside a device", "<NetProject><Group id='5' name='g'><Device id='6' name='d'><Group id='7' name='h'/></Device></Group></NetProject>",
         "Error. Project parsing failed (<Group> in <Device>)!", {}},
        {"something else among the connectors", "<NetProject><Connections><Device id='6' name='d'/></Connections></NetProject>",
         "Error. Project parsing failed (<Device> in <Connections>)!", {}},
        {"another document element", "<Group id='5' name='g'/>", "Error. Project parsing failed (the document element is <Group>, not <NetProject>)!", {}},
        {"a web page", "<html><body/></html>", "Error. Project parsing failed (the document element is <html>, not <NetProject>)!", {}},
        {"a NUL byte", std::string("<NetProject><Group id='5' name='g\0'/></NetProject>", 50),
         "Error. Project parsing failed (a NUL byte, which XML does not allow, at byte 33)!", {}},
        {"nested without end", deep, "(a group on level 101: groups and devices nest at most 100 levels deep", {}},
        {"the same id twice",
         "<NetProject><Group id='5' name='g'><Device id='6' name='first'/><Device id='6' name='second'>"
         "<Monitor id='6' name='m' type='ICMP'><Probe/></Monitor></Device></Group>"
         "<Connections><Connector devId1='6' devId2='9'/><Node id='9'/></Connections></NetProject>",
         "Error. Project parsing failed (<Node> in <Connections>)!", {}},
        {"the same id on several elements",
         "<NetProject><Group id='5' name='g'><Device id='6' name='first'/><Device id='6' name='second'>"
         "<Monitor id='6' name='m' type='ICMP'><Probe/></Monitor></Device><Node id='9'/></Group>"
         "<Connections><Connector devId1='6' devId2='9'/></Connections></NetProject>",
         nullptr,
         [](ProjectHarness& h) {
             // A duplicated id stays with the first element that has it. Later elements get new
             // ids above the largest id read (9), and the connector still joins the first 6 to 9.
             EXPECT_EQ(h.device(6)->name(), "first") << "the first keeps the id";
             ASSERT_EQ(h.elements(ElementDevice).size(), 2u);
             const int second = h.elements(ElementDevice)[1]->id();
             const int monitor = h.elements(ElementMonitor)[0]->id();
             EXPECT_GT(second, 9);
             EXPECT_GT(monitor, 9);
             EXPECT_NE(second, monitor);
             EXPECT_EQ(h.monitor(monitor)->device(), h.device(second));
             EXPECT_EQ(h.lines(), std::vector<std::string>{"6-9"});
             // idCounter ends at the largest new id given out.
             EXPECT_EQ(h.facade.tree()->idCounter, std::max(second, monitor));
         }},
        {"ids of the root groups",
         "<NetProject><Group id='1' name='g'><Device id='2' name='d'/><Node id='3'/></Group>"
         "<Connections><Connector devId1='2' devId2='3'/></Connections></NetProject>",
         nullptr,
         [](ProjectHarness& h) {
             // Four root groups plus g. The file's group 1 cannot take a root's id, so it is given
             // a new one.
             EXPECT_EQ(h.elements(ElementGroup).size(), 5u);
             for (int id = 1; id <= 4; ++id)
                 EXPECT_EQ(h.parentOf(id), nullptr) << "root group " << id << " stays a root";
             const LNElement* d = h.elements(ElementDevice).at(0);
             const LNElement* n = h.elements(ElementNode).at(0);
             EXPECT_GT(d->id(), 4);
             EXPECT_GT(n->id(), 4);
             EXPECT_EQ(h.group(h.facade.parentOf(d)->id())->name(), "g");
             // The connector is stored in the file with ends 2 and 3, and it follows them to their
             // new ids.
             EXPECT_EQ(h.lines(), std::vector<std::string>{std::to_string(d->id()) + "-" + std::to_string(n->id())})
                 << "the line follows its ends to their new ids";
         }},
        {"ids that are missing, not numbers or too large",
         "<NetProject><Group name='a'/><Group id='x' name='b'/><Group id='2000000000' name='c'/><Group id='7' name='d'/></NetProject>",
         nullptr,
         [](ProjectHarness& h) {
             std::set<int> ids;
             for (LNElement* e : h.elements(ElementGroup))
                 ids.insert(e->id());
             // The three groups without a usable id get 8, 9 and 10, all after the largest valid
             // id, 7.
             EXPECT_EQ(ids, (std::set<int>{1, 2, 3, 4, 7, 8, 9, 10}));
         }},
        {"a monitor without Probe",
         "<NetProject><Group id='5' name='g'><Device id='6' name='d'><Monitor id='7' name='m' type='ICMP'>"
         "<Action type='1' name='a'><message>hi</message></Action></Monitor><Monitor id='8' name='empty'/></Device></Group></NetProject>",
         nullptr,
         [](ProjectHarness& h) {
             EXPECT_EQ(h.monitor(7)->actionCount(), 1);
             EXPECT_EQ(h.monitor(7)->actionList().at(0)->getParam("message"), "hi");
             EXPECT_TRUE(h.monitor(7)->params().empty());
             EXPECT_EQ(h.monitor(8)->monitorKind(), MonitorNone);
         }},
        {"after that is no number",
         "<NetProject><Group id='5' name='g'><Device id='6' name='d'><Monitor id='7' name='m' type='ICMP'><Probe/>"
         "<Action type='1' name='a' after='abc' red='true'/></Monitor></Device></Group></NetProject>",
         nullptr,
         [](ProjectHarness& h) {
             LNAction* a = h.monitor(7)->actionList().at(0);
             // Kept as it stands, and counted as 1 by the firing rule.
             EXPECT_EQ(a->unreadAfter(), std::optional<std::string>("abc"));
             // The firing rule counts the unreadable after as 1 when it counts runs for red.
             EXPECT_EQ(a->countRun(ColorRed).after, 1) << "the firing rule counts it as 1";
         }},
        {"lines to missing, grouped, or the same element",
         "<NetProject><Group id='5' name='g'><Device id='6' name='d'/><Node id='7'/></Group><Connections>"
         "<Connector devId1='6' devId2='99'/><Connector devId1='6' devId2='5'/><Connector devId1='6' devId2='6'/>"
         "<Connector devId1='6'/><Connector devId1='x' devId2='7'/><Connector devId1='7' devId2='6'/></Connections></NetProject>",
         nullptr,
         [](ProjectHarness& h) { EXPECT_EQ(h.lines(), std::vector<std::string>{"7-6"}); }},
        {"an action type no kind has",
         "<NetProject><Group id='5' name='g'><Device id='6' name='d'><Monitor id='7' name='m' type='ICMP'><Probe/>"
         "<Action type='42' name='future'/><Action type='abc'/><Action type='3' name='kept'/></Monitor></Device></Group></NetProject>",
         nullptr,
         [](ProjectHarness& h) {
             // Only type 3 is an action kind, so the other two actions are skipped.
             ASSERT_EQ(h.monitor(7)->actionCount(), 1);
             EXPECT_EQ(h.monitor(7)->actionList().at(0)->name(), "kept");
         }},
    };
    // Each case opens over the same fixture. A refusal must leave that project's saved text and
    // file name. A loaded file must save to text that loads and saves to the same text again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectHarness h;
        ASSERT_EQ(h.project.openFile(fixturePath("planwright.xml")), QplProject::Done);
        const std::string before = h.saved();
        const int result = h.openText(c.xml);
        if (c.refusal) {
            EXPECT_EQ(result, QplProject::Refused);
            ASSERT_EQ(h.user.warnings.size(), 1u);
            EXPECT_NE(h.user.warnings[0].find(c.refusal), std::string::npos) << h.user.warnings[0];
            EXPECT_EQ(h.saved(), before) << "a refused file changes nothing";
            EXPECT_EQ(h.project.fileName(), fixturePath("planwright.xml"));
        } else {
            EXPECT_EQ(result, QplProject::Done);
            EXPECT_TRUE(h.user.warnings.empty());
            c.check(h);
            // Whatever was loaded is saved so that it loads again alike.
            const std::string once = h.saved();
            ProjectHarness again;
            ASSERT_EQ(again.openText(once), QplProject::Done);
            EXPECT_EQ(again.saved(), once);
        }
    }
}

TEST(QplProject, AMonitorOfAnUnknownKindIsKeptUncheckedAndSavedWithItsText)
{
    ProjectHarness h;
    ASSERT_EQ(h.openText("<NetProject><Group id='5' name='g'><Device id='6' name='d' ipAddress='127.0.0.1'>"
                         "<Monitor id='7' name='future' type='SNMP' interval='60' state='1'><Probe oid='1.3.6.1'/></Monitor>"
                         "<Monitor id='8' name='ping' type='ICMP' interval='60' state='1'><Probe/></Monitor>"
                         "</Device></Group><Connections/></NetProject>"),
              QplProject::Done);
    LNMonitor* m = h.monitor(7);
    EXPECT_EQ(m->monitorKind(), 0);
    // unknownKindText gives the file's type text for monitor 7, and the empty text for a monitor
    // of a known kind.
    EXPECT_EQ(h.project.unknownKindText(m), "SNMP");
    EXPECT_EQ(h.project.unknownKindText(h.monitor(8)), "");
    EXPECT_NE(m->statusText().find("SNMP"), std::string::npos);

    h.facade.startPendingMonitors(false);
    // Monitor 7 has state 1 in the file, yet only monitor 8 is added to the engine.
    EXPECT_EQ(h.engine.requestTexts(), std::vector<std::string>{"add 8"}) << "never scheduled from the file";

    const std::string text = h.saved();
    // It is saved with the file's type and state, and with the default timeout of 30 because the
    // file named none.
    EXPECT_NE(text.find("<Monitor id=\"7\" name=\"future\" type=\"SNMP\" interval=\"60\" timeout=\"30\" state=\"1\">"), std::string::npos) << text;

    m->setMonitorKind(MonitorTcp);
    // Choosing a kind drops the kept text, and the next save writes TCP.
    EXPECT_EQ(h.project.unknownKindText(m), "");
    EXPECT_NE(h.saved().find("name=\"future\" type=\"TCP\""), std::string::npos);
}

// What a check keeps of its own (the checksum a file's change watch
// records) changes nothing the project would save; a save the user makes
// stores it, so the watch goes on from it after the next open.
TEST(QplProject, ACheckKeptValueIsNoChangeButASaveStoresIt)
{
    ProjectHarness h;
    const std::string path = h.dir.file("watch.xml");
    // kindText gives the name that a save writes for the file-checksum kind.
    h.dir.write("watch.xml", "<NetProject version=\"3\"><Group id=\"5\" name=\"g\"><Device id=\"6\" name=\"d\" ipAddress=\"127.0.0.1\">"
                             "<Monitor id=\"7\" name=\"watch\" type=\"" + LNMonitorXml::kindText(MonitorFileCrc) +
                                 "\" interval=\"60\" state=\"1\"><Probe name=\"/data/f\" what=\"change\" crc32=\"\"/></Monitor>"
                             "</Device></Group><Connections/></NetProject>");
    ASSERT_EQ(h.project.openFile(path), QplProject::Done);
    const std::string opened = h.saved();
    LNMonitor* m = h.monitor(7);
    // keepCheckValue makes the value visible through getParam. Yet it is no unsaved change, and
    // the saved text is still the opened one.
    m->keepCheckValue("crc32", "1A2B3C4D");
    EXPECT_EQ(m->getParam("crc32"), "1A2B3C4D");
    EXPECT_FALSE(h.project.hasUnsavedChanges());
    EXPECT_EQ(h.saved(), opened);

    // A save the user asks for writes the kept value into the file, and a fresh open reads it
    // back.
    ASSERT_EQ(h.project.save(), QplProject::Done);
    EXPECT_FALSE(h.project.hasUnsavedChanges());
    EXPECT_NE(readFile(path).find("crc32=\"1A2B3C4D\""), std::string::npos) << readFile(path);
    ProjectHarness again;
    ASSERT_EQ(again.project.openFile(path), QplProject::Done);
    EXPECT_EQ(again.monitor(7)->getParam("crc32"), "1A2B3C4D");

    // An edit of the parameter drops what the check kept.
    m->keepCheckValue("crc32", "99");
    m->setParam("crc32", "");
    EXPECT_EQ(m->getParam("crc32"), "");
}

TEST(QplProject, NewProjectForgetsTheNameAndEmptiesModelAndMap)
{
    ProjectHarness h;
    EXPECT_EQ(h.project.displayName(), "blank");
    ASSERT_EQ(h.project.openFile(fixturePath("full.xml")), QplProject::Done);
    h.project.newProject();
    EXPECT_EQ(h.project.displayName(), "blank");
    EXPECT_EQ(h.project.version(), 3);
    // Only the four root groups remain.
    EXPECT_EQ(h.facade.tree()->size(), 4u);
    EXPECT_TRUE(h.connectors().empty());
    // The open and newProject each count once.
    EXPECT_EQ(h.resets, 2);
    EXPECT_EQ(h.rebuilds, 2);
}

TEST(QplProject, SavingAnUnnamedProjectAsksForANameAndAddsTheExtension)
{
    struct Case { const char* typed; const char* written; };
    // net gains .xml, and net.XML becomes net.XML.xml. net.xml and net.xml.old are kept as typed.
    const Case cases[] = {{"net", "net.xml"}, {"net.XML", "net.XML.xml"}, {"net.xml.old", "net.xml.old"}, {"net.xml", "net.xml"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ProjectHarness h;
        h.user.files.push_back(h.dir.file(c.typed));
        EXPECT_EQ(h.project.save(), QplProject::Done);
        EXPECT_EQ(h.project.fileName(), h.dir.file(c.written));
        EXPECT_EQ(h.options.getString("last_opened"), h.dir.file(c.written));
        EXPECT_EQ(readFile(h.dir.file(c.written)), h.saved());
        EXPECT_EQ(h.user.filters, std::vector<std::string>{"XML files (*.xml)|*.XML"});
        // A name with no file at it asks no question.
        EXPECT_TRUE(h.user.questions.empty());
    }
}

TEST(QplProject, AnExistingFileIsReplacedOnlyWhenTheUserAgrees)
{
    ProjectHarness h;
    h.dir.write("old.xml", "precious");
    // The user picks old.xml and says No to replacing it. The dialog is then asked again, and the
    // empty pick cancels it.
    h.user.files = {h.dir.file("old.xml"), ""};
    h.user.answers = {false};
    EXPECT_EQ(h.project.save(), QplProject::Cancelled);
    EXPECT_EQ(h.dir.read("old.xml"), "precious");
    EXPECT_EQ(h.project.displayName(), "blank");
    EXPECT_EQ(h.user.questions.size(), 1u);

    h.user.files = {h.dir.file("old.xml")};
    h.user.answers = {true};
    EXPECT_EQ(h.project.save(), QplProject::Done);
    EXPECT_EQ(h.dir.read("old.xml"), h.saved());
    // The replaced file keeps the mode it already had.
    EXPECT_EQ(modeOf(h.dir.file("old.xml")), 0644) << "the file replaced keeps its mode";

    // Saving again over the file this project itself just saved asks nothing, so the question
    // count stays at 1.
    EXPECT_EQ(h.project.save(), QplProject::Done) << "a named project saved last by us is saved without asking";
    EXPECT_EQ(h.user.questions.size(), 2u);
    h.dir.write("old.xml", "changed behind our back");
    h.user.answers = {true};
    // After the file is written by other means, the next save asks first.
    EXPECT_EQ(h.project.save(), QplProject::Done) << "one changed by another program after a question";
    EXPECT_EQ(h.dir.read("old.xml"), h.saved());
    EXPECT_EQ(h.user.questions.size(), 3u);
}

TEST(QplProject, ACancelledSaveAsKeepsTheName)
{
    ProjectHarness h;
    ASSERT_EQ(h.project.openFile(fixturePath("planwright.xml")), QplProject::Done);
    h.user.files.push_back("");
    EXPECT_EQ(h.project.saveAs(), QplProject::Cancelled);
    // The cancelled dialog leaves the project's file name unchanged.
    EXPECT_EQ(h.project.fileName(), fixturePath("planwright.xml"));
}

TEST(QplProject, SaveOntoAFullDiskIsReportedAndKeepsTheOldFileWhole)
{
    ProjectHarness h;
    ASSERT_EQ(h.project.openFile(fixturePath("planwright.xml")), QplProject::Done);
    ASSERT_EQ(savedAs(h, h.dir.file("net.xml")), QplProject::Done);
    const std::string before = h.dir.read("net.xml");
    // SHA-1 of the saved file, compared after the failed save to show that not a byte changed.
    SHA1 sum;
    sum.input(before.data(), before.size());
    const std::string checksum = sum.hexDigest();

    // Fifty more devices make the new text longer than the old file plus 100 bytes, which is the
    // limit set below.
    for (int i = 0; i < 50; ++i)
        h.facade.insertDevice(std::make_unique<LNDevice>(0, h.group(5), "filler " + std::to_string(i), "127.0.0.1"), h.facade.find(h.group(5)));
    // A file-size limit makes the write fail part-way, as a full disk would
    // (and it binds root too, unlike a read-only folder).
    signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = before.size() + 100;
    setrlimit(RLIMIT_FSIZE, &small);
    const int result = h.project.save();
    // The old limit is restored before any assertion can return early.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(result, QplProject::Refused);
    ASSERT_EQ(h.user.warnings.size(), 1u);
    // EFBIG's system text, "File too large", ends the warning.
    EXPECT_EQ(h.user.warnings[0], "Error. The project could not be saved to \"" + h.dir.file("net.xml") + "\": File too large.");
    const std::string after = h.dir.read("net.xml");
    SHA1 again;
    again.input(after.data(), after.size());
    EXPECT_EQ(again.hexDigest(), checksum);
    // The folder holds a single entry, net.xml.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.dir.path()), {}), 1) << "no temporary file left";
    EXPECT_EQ(h.project.fileName(), h.dir.file("net.xml"));
}

TEST(QplProject, AValueThatCannotBeStoredRefusesTheSaveInsteadOfLosingIt)
{
    ProjectHarness h;
    ASSERT_EQ(h.project.openFile(fixturePath("planwright.xml")), QplProject::Done);
    ASSERT_EQ(savedAs(h, h.dir.file("net.xml")), QplProject::Done);
    const std::string before = h.dir.read("net.xml");
    h.monitor(7)->setParam("x_key", std::string(kMaxStoredPassword + 1, 'k'));
    // Asked on every close: it cannot be written, so it differs from the file.
    EXPECT_TRUE(h.project.hasUnsavedChanges());
    EXPECT_EQ(h.project.save(), QplProject::Refused);
    ASSERT_EQ(h.user.warnings.size(), 1u);
    // The refusal names the parameter, its monitor and the limit, and the file keeps its old
    // bytes.
    EXPECT_NE(h.user.warnings[0].find("Parameter \"x_key\" of monitor \"Ping\" is longer than 506 bytes"), std::string::npos)
        << h.user.warnings[0];
    EXPECT_EQ(h.dir.read("net.xml"), before);
}

// orv's own save shares the document save: it replaced the owner and mode
// of the file saved over, replaced a link by a file and a write-protected
// file without a word. Its open shares the whole-file reader, which read a
// FIFO for ever and a link to /dev/zero until memory ran out.
TEST(QplProject, SavingKeepsOwnerModeAndLinksRefusesWriteProtectionAndSpecialFilesAreNotRead)
{
    ProjectHarness h;
    ASSERT_EQ(h.project.openFile(fixturePath("planwright.xml")), QplProject::Done);
    std::filesystem::create_directory(h.dir.file("real"));
    h.dir.write("real/net.xml", "old");
    ASSERT_EQ(::chmod(h.dir.file("real/net.xml").c_str(), 0644), 0);
    // Owner and group apart, so that a save that swapped them shows.
    ASSERT_EQ(::chown(h.dir.file("real/net.xml").c_str(), 65534, 4321), 0);
    // net.xml is a link to real/net.xml, and the save goes through it.
    std::filesystem::create_symlink("real/net.xml", h.dir.file("net.xml"));
    h.user.answers.push_back(true);  // replace the file that exists
    ASSERT_EQ(savedAs(h, h.dir.file("net.xml")), QplProject::Done);
    // The link stays a link, and its target gets the project. The target keeps mode 0644, uid
    // 65534 and gid 4321.
    EXPECT_TRUE(std::filesystem::is_symlink(h.dir.file("net.xml")));
    EXPECT_NE(h.dir.read("real/net.xml").find("<NetProject"), std::string::npos);
    EXPECT_EQ(modeOf(h.dir.file("real/net.xml")), 0644);
    struct stat st {};
    ASSERT_EQ(::stat(h.dir.file("real/net.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 4321u);

    h.dir.write("locked.xml", "kept");
    ASSERT_EQ(::chmod(h.dir.file("locked.xml").c_str(), 0444), 0);
    h.user.answers.push_back(true);
    // Even after Yes to replacing it, a file of mode 0444 is refused, and its text stays.
    EXPECT_EQ(savedAs(h, h.dir.file("locked.xml")), QplProject::Refused);
    ASSERT_EQ(h.user.warnings.size(), 1u);
    EXPECT_EQ(h.user.warnings[0], "Error. The project could not be saved to \"" + h.dir.file("locked.xml") +
                                      "\": the file is write-protected.");
    EXPECT_EQ(h.dir.read("locked.xml"), "kept");

    ASSERT_EQ(::mkfifo(h.dir.file("pipe.xml").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", h.dir.file("zero.xml"));
    // A FIFO and a link to a character device are refused by their file type, each with its own
    // warning.
    EXPECT_EQ(h.project.openFile(h.dir.file("pipe.xml")), QplProject::Refused);
    EXPECT_EQ(h.project.openFile(h.dir.file("zero.xml")), QplProject::Refused);
    ASSERT_EQ(h.user.warnings.size(), 3u);
    EXPECT_EQ(h.user.warnings[1], "Error. Project file \"" + h.dir.file("pipe.xml") +
                                      "\" could not be read: it is a FIFO (named pipe), not a regular file.");
    EXPECT_EQ(h.user.warnings[2], "Error. Project file \"" + h.dir.file("zero.xml") +
                                      "\" could not be read: it is a character device, not a regular file.");
}

// A stored value that unscrambles to more than 506 bytes opened, and then
// taking the unsaved-changes baseline threw from the scrambler: the open
// ended half done, and at start-up the exception reached main. Such a file
// is refused before anything is built, naming the value and its element;
// one of 506 bytes opens and saves back.
TEST(QplProject, AStoredValueTooLongToStoreAgainRefusesTheFileNamingIt)
{
    const std::string tooLong = base64Encode(std::string(kMaxStoredPassword + 4, 'p'));
    // The scrambled form of a value of exactly the limit, which must open.
    const std::string longest = encryptPassword(ScramblerKey(), std::string(kMaxStoredPassword, 'p'));
    const auto file = [](const std::string& device, const std::string& probe, const std::string& action) {
        return "<NetProject><Group id='5' name='g'><Device id='6' name='d' ipAddress='127.0.0.1'" + device + ">"
               "<Monitor id='7' name='m' type='FTP'><Probe" + probe + "/><Action type='1' name='a'>" + action +
               "</Action></Monitor></Device></Group><Connections/></NetProject>";
    };
    struct Case { const char* name; std::string xml; std::string says; };
    // Each case places one value over the limit in another spot and expects one refusal naming the
    // value, the element and that element's name.
    const Case cases[] = {
        {"device password", file(" x_passwd='" + tooLong + "'", "", ""),
         "\"x_passwd\" of <Device> \"d\" holds more than 506 bytes, which cannot be stored scrambled"},
        {"monitor parameter", file("", " x_password='" + tooLong + "'", ""),
         "\"x_password\" of <Monitor> \"m\" holds more than 506 bytes, which cannot be stored scrambled"},
        {"action parameter", file("", "", "<x_secret>" + tooLong + "</x_secret>"),
         "\"x_secret\" of action \"a\" of <Monitor> \"m\" holds more than 506 bytes, which cannot be stored scrambled"},
        // The loader takes every child after the parameters as an action,
        // whatever its element is called.
        {"action under another element name",
         "<NetProject><Group id='5' name='g'><Device id='6' name='d' ipAddress='127.0.0.1'><Monitor id='7' name='m' "
         "type='TCP'><Probe serverPort='9'/><Act type='9' name='r'><x_passwd>" + tooLong +
             "</x_passwd></Act></Monitor></Device></Group><Connections/></NetProject>",
         "\"x_passwd\" of action \"r\" of <Monitor> \"m\" holds more than 506 bytes, which cannot be stored scrambled"},
        // An older file's clear passwords are written back scrambled.
        {"clear FTP password", file("", " usrPassword='" + std::string(kMaxStoredPassword + 1, 'u') + "'", ""),
         "\"usrPassword\" of <Monitor> \"m\" holds more than 506 bytes, which cannot be stored scrambled"},
        {"clear HTTP password", file("", " password='" + std::string(kMaxStoredPassword + 1, 'u') + "'", ""),
         "\"password\" of <Monitor> \"m\" holds more than 506 bytes, which cannot be stored scrambled"},
        {"clear SMTP password", file("", " passwordSmtp='" + std::string(kMaxStoredPassword + 1, 'u') + "'", ""),
         "\"passwordSmtp\" of <Monitor> \"m\" holds more than 506 bytes, which cannot be stored scrambled"},
        {"clear POP password", file("", " passwordPop='" + std::string(kMaxStoredPassword + 1, 'u') + "'", ""),
         "\"passwordPop\" of <Monitor> \"m\" holds more than 506 bytes, which cannot be stored scrambled"},
        {"far past the scrambler's buffer", file(" x_passwd='" + base64Encode(std::string(2000, 'p')) + "'", "", ""),
         "\"x_passwd\" of <Device> \"d\" holds more than 506 bytes, which cannot be stored scrambled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectHarness h;
        ASSERT_EQ(h.project.openFile(fixturePath("planwright.xml")), QplProject::Done);
        const std::string before = h.saved();
        EXPECT_EQ(h.openText(c.xml), QplProject::Refused);
        EXPECT_EQ(h.user.warnings, std::vector<std::string>{"Error. Project parsing failed (" + c.says + ")! The project file \"" +
                                                            h.dir.file("project.xml") + "\" was not loaded."});
        // The refused file changes neither the current project nor its unsaved-changes answer.
        EXPECT_EQ(h.saved(), before) << "the project stays as it was";
        EXPECT_FALSE(h.project.hasUnsavedChanges());
    }

    ProjectHarness h;
    // A secret is stored without the line-break marks: one of 506 bytes
    // with a break in it fits as it is.
    const std::string withBreak = std::string(kMaxStoredPassword - 1, 'p') + "\n";
    // Values of exactly the limit, scrambled or in clear, open without a warning, and the project
    // stays clean. The clear passwordPop of 506 bytes is among them.
    ASSERT_EQ(h.openText(file(" x_passwd='" + longest + "'",
                              " x_password='" + longest + "' passwordPop='" + std::string(kMaxStoredPassword, 'q') + "'",
                              "<x_secret>" + longest + "</x_secret><x_break>" + encryptPassword(ScramblerKey(), withBreak) +
                                  "</x_break>")),
              QplProject::Done);
    EXPECT_TRUE(h.user.warnings.empty());
    EXPECT_EQ(h.device(6)->password().size(), kMaxStoredPassword);
    EXPECT_EQ(h.monitor(7)->getParam("passwordPop"), std::string(kMaxStoredPassword, 'q'));
    EXPECT_EQ(h.monitor(7)->actionList().at(0)->getParam("x_break"), withBreak);
    // Taking the baseline scrambles these values again, which must succeed for the project to be
    // clean.
    EXPECT_FALSE(h.project.hasUnsavedChanges());
    EXPECT_NE(h.saved().find("x_passwd="), std::string::npos);
}


// A stop (SIGTERM under the service) waited for the whole load, which a
// long project made minutes. The load asks between the elements it builds
// and ends at once when a stop waits; half a project is never left to be
// saved over the file, which stays as it was.
TEST(QplProject, AStopDuringALongLoadIsAnsweredAndLeavesTheFileAsItWas)
{
    ProjectHarness h;
    std::string xml = "<NetProject><Group id='5' name='g'>";
    for (int i = 0; i < 5000; ++i)
        xml += "<Device id='" + std::to_string(10 + i) + "' name='d' ipAddress='127.0.0.1'/>";
    xml += "</Group><Connections/></NetProject>";
    h.dir.write("long.xml", xml);
    const std::string path = h.dir.file("long.xml");

    int asked = 0;
    std::size_t builtAtTheStop = 0;
    // The callback answers true from its third call on. At that call it records how many elements
    // the tree holds.
    h.project.setStopRequest([&] {
        ++asked;
        if (asked == 3)
            builtAtTheStop = h.facade.tree()->size();
        return asked >= 3;
    });
    EXPECT_EQ(h.project.openFile(path), QplProject::Stopped);
    // The load asks no more once it sees the stop, so the count stays at 3.
    EXPECT_EQ(asked, 3) << "nothing asked, nor built, once the stop was seen";
    EXPECT_GT(builtAtTheStop, 4u);
    EXPECT_LT(builtAtTheStop, 1000u);
    // The tree goes back to the four root groups, with no file name and nothing unsaved.
    EXPECT_EQ(h.facade.tree()->size(), 4u) << "no half project";
    EXPECT_EQ(h.project.fileName(), "");
    EXPECT_FALSE(h.project.hasUnsavedChanges());
    EXPECT_TRUE(h.user.warnings.empty());
    EXPECT_EQ(h.dir.read("long.xml"), xml);

    h.project.setStopRequest([] { return false; });
    // With no stop the same file loads all 5000 devices.
    EXPECT_EQ(h.project.openFile(path), QplProject::Done);
    EXPECT_EQ(h.facade.deviceCount(), 5000);
}

// orv's Save replaced a file that the project file tool had saved since
// orv opened it. It asks first; No keeps the other program's file, and
// a file orv itself saved last is saved again without a question.
// A project every user of the computer may read (0644) that holds
// passwords, scrambled only, was opened and saved without a word. It is
// said in the maintain log once per file, at its open or its save; the
// mode stays as its administrator set it. A file others may not read, or
// one without passwords, says nothing.
TEST(QplProject, AProjectEveryUserMayReadWithPasswordsIsSaidOnce)
{
    ProjectHarness h;
    TempDir logs;
    LCMaintainLog maintain;
    maintain.open(logs.file("maintain.log"));
    const std::string withPasswords = readFile(fixturePath("full.xml"));
    h.dir.write("private.xml", withPasswords);
    ASSERT_EQ(::chmod(h.dir.file("private.xml").c_str(), 0640), 0);
    h.dir.write("open.xml", withPasswords);
    ASSERT_EQ(::chmod(h.dir.file("open.xml").c_str(), 0644), 0);
    h.dir.write("plain.xml", "<NetProject version=\"3\"><Connections/></NetProject>");
    ASSERT_EQ(::chmod(h.dir.file("plain.xml").c_str(), 0644), 0);
    // Counts how often the notice for the named file appears in the maintain log.
    const auto said = [&](const std::string& name) {
        return occurrences(logs.read("maintain.log"), "The project file " + h.dir.file(name) +
                                                          " holds passwords, and every user of this computer may "
                                                          "read it (mode 0644). They are stored scrambled, not "
                                                          "encrypted; \"chmod o-r\" on the file keeps them from "
                                                          "others.");
    };
    struct Step
    {
        const char* name;
        std::function<void()> act;
        std::string file;
        std::size_t times;  // said of `file` so far
    };
    // times is the running count for that file after the step. It is 0 for mode 0640 and for a
    // file without passwords, and 1 after the first open or save of a 0644 file with passwords.
    const Step steps[] = {
        {"opened, others may not read it", [&] { ASSERT_EQ(h.project.openFile(h.dir.file("private.xml")), QplProject::Done); },
         "private.xml", 0},
        {"saved, others may not read it", [&] { ASSERT_EQ(h.project.save(), QplProject::Done); }, "private.xml", 0},
        {"opened, every user may read it", [&] { ASSERT_EQ(h.project.openFile(h.dir.file("open.xml")), QplProject::Done); },
         "open.xml", 1},
        {"saved again: said once", [&] { ASSERT_EQ(h.project.save(), QplProject::Done); }, "open.xml", 1},
        {"the private file made everybody's, saved to",
         [&] {
             ASSERT_EQ(::chmod(h.dir.file("private.xml").c_str(), 0644), 0);
             h.user.files = {h.dir.file("private.xml")};
             h.user.answers = {true};
             ASSERT_EQ(h.project.saveAs(), QplProject::Done);
         },
         "private.xml", 1},
        {"no passwords", [&] { ASSERT_EQ(h.project.openFile(h.dir.file("plain.xml")), QplProject::Done); }, "plain.xml", 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(said(step.file), step.times) << logs.read("maintain.log");
    }
    // Neither the open nor the save changed a mode.
    EXPECT_EQ(modeOf(h.dir.file("open.xml")), 0644) << "the mode stays as it was set";
    EXPECT_EQ(modeOf(h.dir.file("private.xml")), 0644);
    maintain.close();
}

// A chmod, chown or extended attribute on the project file (its contents
// and modification time as they were) made the next save ask whether to
// replace a file "changed on disk". Only a change of its contents asks.
TEST(QplProject, AChangeOfTheFilesAttributesAloneAsksNothing)
{
    ProjectHarness h;
    ASSERT_EQ(h.project.openFile(fixturePath("planwright.xml")), QplProject::Done);
    const std::string path = h.dir.file("shared.xml");
    h.user.files.push_back(path);
    ASSERT_EQ(h.project.saveAs(), QplProject::Done);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // chown with uid -1 keeps the owner and sets the group to the process's effective group.
    ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), ::getegid()), 0);
    // Mode, group and an extended attribute have changed, while the contents and modification time
    // have not.
    ASSERT_EQ(::setxattr(path.c_str(), "user.orvanta.note", "kept", 4, 0), 0);
    EXPECT_EQ(h.project.save(), QplProject::Done);
    // None of these changes leads to a question.
    EXPECT_TRUE(h.user.questions.empty()) << h.user.questions.front();
    EXPECT_EQ(modeOf(path), 0640) << "the file replaced keeps its mode";
}

TEST(QplProject, SaveAsksBeforeReplacingAFileAnotherProgramChanged)
{
    ProjectHarness h;
    ASSERT_EQ(h.project.openFile(fixturePath("planwright.xml")), QplProject::Done);
    const std::string path = h.dir.file("shared.xml");
    h.user.files.push_back(path);
    ASSERT_EQ(h.project.saveAs(), QplProject::Done);
    EXPECT_TRUE(h.user.questions.empty());
    ASSERT_EQ(h.project.save(), QplProject::Done);
    EXPECT_TRUE(h.user.questions.empty()) << "its own save is no change by another program";

    // One added newline is a change of contents.
    const std::string theirs = h.dir.read("shared.xml") + "\n";
    h.dir.write("shared.xml", theirs);
    h.user.answers = {false};
    EXPECT_EQ(h.project.save(), QplProject::Cancelled);
    ASSERT_EQ(h.user.questions.size(), 1u);
    // No leaves the other program's text in place and returns Cancelled. Yes replaces it and asks
    // nothing more.
    EXPECT_EQ(h.user.questions[0],
              "The file \"" + path + "\" has changed on disk since it was opened or last saved. Do you want to replace it?");
    EXPECT_EQ(h.dir.read("shared.xml"), theirs);

    h.user.answers = {true};
    EXPECT_EQ(h.project.save(), QplProject::Done);
    EXPECT_NE(h.dir.read("shared.xml"), theirs);
    EXPECT_EQ(h.user.questions.size(), 2u);
}

// Save as over a file another program changed replaced it after the
// "exists already" question alone (orv's group gone, no backup), and orv's
// file dialog asked that question before orv asked it again. Save as over
// a file orv read or saved before, changed since, asks the changed-on-disk
// question instead; over another existing file it asks once whether to
// replace it; No asks for another name and keeps the file.
TEST(QplProject, SaveAsOverAFileChangedOnDiskAsksThatOnce)
{
    ProjectHarness h;
    ASSERT_EQ(h.project.openFile(fixturePath("planwright.xml")), QplProject::Done);
    const std::string a = h.dir.file("a.xml");
    const std::string b = h.dir.file("b.xml");
    h.user.files = {a};
    ASSERT_EQ(h.project.saveAs(), QplProject::Done);
    h.user.files = {b};
    ASSERT_EQ(h.project.saveAs(), QplProject::Done);
    ASSERT_TRUE(h.user.questions.empty());

    const std::string changed = "The file \"" + a + "\" has changed on disk since it was opened or last saved. "
                                "Do you want to replace it?";
    const std::string exists = "The file already exists. Do you want to replace it?";  // the language's text
    struct Case
    {
        const char* name;
        std::string target;
        bool changeIt;
        bool answer;
        std::string question;
    };
    const Case cases[] = {
        {"a file saved before, changed since: No", a, true, false, changed},
        {"a file saved before, changed since: Yes", a, true, true, changed},
        {"the project's own file, unchanged", b, false, true, exists},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.user.questions.clear();
        const std::string theirs = "<NetProject version=\"3\"><!-- the project file tool's --></NetProject>\n";
        // dir.write and dir.read take the name after the last slash.
        if (c.changeIt)
            h.dir.write(c.target.substr(c.target.rfind('/') + 1), theirs);
        const std::string before = h.dir.read(c.target.substr(c.target.rfind('/') + 1));
        h.user.files = {c.target};
        if (!c.answer)
            h.user.files.push_back("");  // then cancels the dialog asked again
        h.user.answers = {c.answer};
        const int result = h.project.saveAs();
        // Exactly one question is asked: the changed-on-disk question for a file changed since it
        // was saved, and the language's exists question for an unchanged one.
        ASSERT_EQ(h.user.questions.size(), 1u) << "one question, asked once";
        EXPECT_EQ(h.user.questions[0], c.question);
        EXPECT_EQ(result, c.answer ? QplProject::Done : QplProject::Cancelled);
        const std::string now = h.dir.read(c.target.substr(c.target.rfind('/') + 1));
        if (!c.answer) {
            EXPECT_EQ(now, theirs) << "No keeps the other program's file";
        } else if (c.changeIt) {
            // Yes replaces the changed file with the project's text.
            EXPECT_NE(now, before);
        }
    }
}
