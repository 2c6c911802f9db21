/*
 * Tests PWCopier, which copies the checked items of one chosen source into each row marked as a
 * target, leaving the source itself out. Items are monitors of a device, or actions of a monitor
 * in the actions tab. A Session joins a document, its marks and a copier built on both. The calls
 * run in order: chooseSource, then check items with setAllChecked or setItemChecked, then mark
 * targets through the marks, then canCopy and copyToTargets. The Result reports targets, copies
 * and whether a copy was refused for lack of ids.
 */
#include "planwright/core/PWCopier.h"

#include "sample/OrvSample.h"
#include "RunCommand.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

// Finds the element of a kind with that id.
std::vector<std::string> monitorIds(const LCXmlElement& device)
{
    // Collects the id of each child of device in document order, so a test can check both which
    // copies were made and where they landed.
    std::vector<std::string> ids;
    for (const LCXmlElement& c : device.children())
        ids.push_back(c.attribute("id"));
    return ids;
}

// Members are built in declaration order: doc, then marks, then copier. The brace initialisers of
// marks and copier rely on doc already existing.
struct Session
{
    // A failed load is reported with EXPECT, so the test goes on with whatever the document holds.
    explicit Session(const std::string& xml)
    {
        std::string error;
        EXPECT_TRUE(doc.loadText(xml, "/nowhere/p.xml", error)) << error;
    }
    Session(TempDir& dir, const std::string& name)
    {
        // The orv sample is written to disk and loaded from there, so later saves can be compared
        // with real bytes.
        writeOrvSample(dir.file(name));
        std::string error;
        EXPECT_TRUE(doc.load(dir.file(name), error)) << error;
    }
    // Looks up an element by its numeric id through the byId overload from the sample header.
    LCXmlElement e(int id) const { return byId(doc.root(), id); }

    PWDocument doc;
    PWCheckMarks marks{doc};
    PWCopier copier{doc, marks};
};

} // namespace

TEST(PWCopier, TwoMonitorsIntoThreeDevicesAsOrvReadsThem)
{
    TempDir dir;
    Session s(dir, "orv.xml");
    // The original bytes are kept to show that saving under another name leaves the loaded file
    // alone.
    const std::string original = dir.read("orv.xml");

    s.copier.chooseSource(s.e(OrvSample::kRouter));
    // Items are the source device's monitor names, in document order.
    EXPECT_EQ(s.copier.items(), (std::vector<std::string>{"FTP", "TCP"}));
    s.copier.setAllChecked(true);
    // "Site B" holds "Inner", whose device was never shown; the switch stands beside the source.
    s.marks.set(s.e(OrvSample::kSiteB), true);
    s.marks.set(s.e(OrvSample::kSwitch), true);
    EXPECT_TRUE(s.copier.canCopy());
    // There are three target devices and two checked items, so 3 × 2 = 6 copies.
    const PWCopier::Result r = s.copier.copyToTargets();
    EXPECT_FALSE(r.refused);
    EXPECT_EQ(r.targets, 3);
    EXPECT_EQ(r.copies, 6);
    ASSERT_EQ(s.doc.save(dir.file("new.xml")).error, 0);

    EXPECT_EQ(dir.read("orv.xml"), original);
    // xmllint reads the saved file independently and exits 0 only if it is well-formed.
    const CommandResult lint = runCommand("xmllint --noout " + shellQuote(dir.file("new.xml")) + " 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.output;

    // Pre-order of the target tree: switch, deep (inside Inner), printer.
    EXPECT_EQ(monitorIds(s.e(OrvSample::kSwitch)), (std::vector<std::string>{"15", "16"}));
    // New ids 15 to 20 are handed out two per device, following the pre-order of the targets.
    EXPECT_EQ(monitorIds(s.e(OrvSample::kDeep)), (std::vector<std::string>{"17", "18"}));
    EXPECT_EQ(monitorIds(s.e(OrvSample::kPrinter)), (std::vector<std::string>{"19", "20"}));

    // All else unchanged: without the copies the file is the original.
    LCXmlDocument back;
    back.parse(dir.read("new.xml"));
    // Removing the six copies from the reparsed file must give back the original text exactly,
    // which proves nothing else changed.
    for (int id = 15; id <= 20; ++id) {
        const LCXmlElement copy = byId(back.root(), id);
        ASSERT_TRUE(copy);
        copy.parent().removeChild(copy);
    }
    EXPECT_EQ(back.toString(), original);

    // readWithOrv reads the file as orv does; an empty problem means orv accepted it.
    OrvReading orv = readWithOrv(dir.file("new.xml"));
    ASSERT_EQ(orv.problem, "");
    const std::map<std::string, std::string> ftp = monitorSettings(*orv.orv, OrvSample::kFtp);
    const std::map<std::string, std::string> tcp = monitorSettings(*orv.orv, OrvSample::kTcp);
    EXPECT_EQ(ftp.at("usrPassword"), "ftp-pass");
    EXPECT_EQ(ftp.at("action 0 x_token"), "t0ken & <more>");
    EXPECT_EQ(tcp.at("x_key"), "k3y");
    // Odd ids are FTP copies and the next even id a TCP copy. Each copy's settings, including the
    // password and the escaped token, must match its source.
    for (int id = 15; id <= 20; id += 2) {
        EXPECT_EQ(monitorSettings(*orv.orv, id), ftp) << id;
        EXPECT_EQ(monitorSettings(*orv.orv, id + 1), tcp) << id + 1;
    }
    EXPECT_EQ(orv.orv->lines(), (std::vector<std::string>{"6-9", "12-14"}));
}

TEST(PWCopier, TheComputerOfAProbeNamesTheTarget)
{
    Session s(
        "<NetProject><Group id='1' name='g'>"
        "<Device id='2' name='src' ipAddress='10.0.0.1'><Monitor id='3' name='m'><Probe computer='\\\\src\\' other='1'/></Monitor>"
        "<Monitor id='4' name='plain'><Probe other='2'/></Monitor></Device>"
        "<Device id='5' name='by-ip' ipAddress='10.0.0.5' hostname='h5' autoResolve='0'/>"
        "<Device id='6' name='by-name' ipAddress='10.0.0.6' hostname='h6.test' autoResolve='-1'/>"
        "<Device id='7' name='no-host' ipAddress='10.0.0.7'/>"
        "</Group><Connections/></NetProject>");
    // Device 2 lies inside the checked group 1, yet it receives nothing as the source.
    s.copier.chooseSource(s.e(2));
    s.copier.setAllChecked(true);
    s.marks.set(s.e(1), true);
    const PWCopier::Result r = s.copier.copyToTargets();
    EXPECT_EQ(r.targets, 3) << "the source receives nothing";
    EXPECT_EQ(r.copies, 6);
    // The name between the backslashes is the ipAddress when autoResolve is '0' and the hostname
    // when it is '-1'. Device 7 has an address but neither attribute, and gets an empty name.
    const struct { int device; const char* computer; } cases[] = {{5, "\\\\10.0.0.5\\"}, {6, "\\\\h6.test\\"}, {7, "\\\\\\"}};
    for (const auto& c : cases) {
        const std::vector<LCXmlElement> copies = s.e(c.device).children();
        ASSERT_EQ(copies.size(), 2u);
        // The attribute order is kept and only computer is rewritten; other stays "1".
        EXPECT_EQ(copies[0].firstChild().attributes(),
                  (std::vector<std::pair<std::string, std::string>>{{"computer", c.computer}, {"other", "1"}}));
        EXPECT_FALSE(copies[1].firstChild().hasAttribute("computer")) << "an empty computer stays as it was";
    }
    EXPECT_EQ(s.e(2).children().size(), 2u);
}

TEST(PWCopier, CheckAllowNeedsSourceItemAndTarget)
{
    Session s("<NetProject><Group id='1' name='g'><Device id='2' name='a'><Monitor id='3' name='m'><Action name='x'/></Monitor></Device>"
              "<Device id='4' name='b'/></Group><Connections/></NetProject>");
    // No source is chosen yet, so copying is not allowed.
    EXPECT_FALSE(s.copier.canCopy());
    s.copier.chooseSource(s.e(1));
    // Choosing a group leaves source() empty, and the copier keeps no source.
    EXPECT_FALSE(s.copier.source()) << "a group is no source";
    s.copier.chooseSource(s.e(2));
    s.marks.set(s.e(4), true);
    // Device 4 is a target, but no item is checked yet.
    EXPECT_FALSE(s.copier.canCopy()) << "nothing in the list checked";
    s.copier.setAllChecked(true);
    EXPECT_TRUE(s.copier.canCopy());
    s.copier.setAllChecked(false);
    EXPECT_FALSE(s.copier.canCopy());
    // Item 0 is checked again, so removing the target is the only thing that blocks the copy.
    s.copier.setItemChecked(0, true);
    s.marks.set(s.e(4), false);
    EXPECT_FALSE(s.copier.canCopy()) << "no target";

    // Only the source checked: the command is allowed and copies nothing.
    s.marks.set(s.e(2), true);
    EXPECT_TRUE(s.copier.canCopy());
    // The source is never its own target, so no copy is made and the document stays unchanged.
    const PWCopier::Result r = s.copier.copyToTargets();
    EXPECT_EQ(r.copies, 0);
    EXPECT_FALSE(s.doc.isChanged());
}

TEST(PWCopier, ActionsCopyWholeAndTwiceDoublesThem)
{
    Session s("<NetProject><Device id='2' name='d'>"
              "<Monitor id='3' name='src'><Probe/><Action name='a' type='1'><message>hi &amp; bye</message></Action><Action name='b' type='2'/></Monitor>"
              "<Monitor id='4' name='t'><Probe/></Monitor></Device><Connections/></NetProject>");
    // The tab is set before choosing, because it decides which row kind can be a source.
    s.copier.setTab(PWTab::CopyActions);
    s.copier.chooseSource(s.e(2));
    EXPECT_FALSE(s.copier.source()) << "a device is no source for actions";
    s.copier.chooseSource(s.e(3));
    EXPECT_EQ(s.copier.items(), (std::vector<std::string>{"a", "b"}));
    s.copier.setItemChecked(0, true);
    s.marks.set(s.e(2), true);  // the source monitor too: it receives nothing
    // The next id is recorded to show that copying actions draws no ids.
    const std::int64_t next = s.doc.nextId();
    // Device 2 is checked, and its only monitor other than the source is 4. Each run therefore
    // copies action 'a' once, and two runs give two copies.
    EXPECT_EQ(s.copier.copyToTargets().copies, 1);
    EXPECT_EQ(s.copier.copyToTargets().copies, 1);
    const std::vector<LCXmlElement> t = s.e(4).children();
    // Monitor 4 now holds its Probe plus two copies of 'a'.
    ASSERT_EQ(t.size(), 3u);
    // Index 1 of the source is action 'a', just after its Probe; the copy's attributes match it.
    EXPECT_EQ(t[1].attributes(), s.e(3).children()[1].attributes());
    // The message text survives the copy, with its entity read back as "&".
    EXPECT_EQ(t[2].firstChild().text(), "hi & bye");
    // The source still holds only its Probe and actions 'a' and 'b'.
    EXPECT_EQ(s.e(3).children().size(), 3u);
    EXPECT_EQ(s.doc.nextId(), next) << "actions take no ids";
    EXPECT_TRUE(s.doc.isChanged());
}

TEST(PWCopier, CopiesThatWouldRunPastTheLargestIdAreRefused)
{
    Session s("<NetProject><Device id='2147483645' name='a'><Monitor id='3' name='m'/><Monitor id='4' name='n'/></Device>"
              "<Device id='6' name='b'/><Device id='7' name='c'/><Connections/></NetProject>");
    // The source device's id makes nextId 2147483646, so only 2147483646 and 2147483647 remain
    // below 2^31.
    s.copier.chooseSource(s.e(2147483645));
    s.copier.setAllChecked(true);
    s.marks.set(s.e(6), true);
    s.marks.set(s.e(7), true);
    const std::string before = s.doc.root().children()[1].attribute("id");
    const PWCopier::Result r = s.copier.copyToTargets();
    // Two targets × 2 monitors need four ids, and only two remain. The whole copy is refused
    // rather than done in part.
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(r.copies, 0);
    EXPECT_TRUE(s.e(6).children().empty());
    EXPECT_TRUE(s.e(7).children().empty());
    // The refusal takes no ids and does not mark the document changed.
    EXPECT_EQ(s.doc.nextId(), 2147483646);
    EXPECT_FALSE(s.doc.isChanged());
    s.marks.set(s.e(7), false);
    EXPECT_FALSE(s.copier.copyToTargets().refused) << "two ids remain for one target";
    // One target needs exactly the two remaining ids, and they are given out in order.
    EXPECT_EQ(monitorIds(s.e(6)), (std::vector<std::string>{"2147483646", "2147483647"}));
}

// A device shown partly checked was no target, and the copy command stayed
// greyed with nothing to say why.
TEST(PWCopier, PartlyCheckedDevicesAreCopyTargetsAndATabSwitchKeepsTheMarks)
{
    Session s("<NetProject><Device id='2' name='src'><Monitor id='3' name='m'/></Device>"
              "<Group id='10' name='g'><Device id='11' name='in'><Monitor id='12' name='x'/><Monitor id='13' name='y'/></Device>"
              "<Device id='14' name='out'><Monitor id='15' name='z'/></Device><Device id='16' name='half'><Monitor id='17' name='p'/>"
              "<Monitor id='18' name='q'/></Device></Group><Connections/></NetProject>");
    // Checking device 11 also checks its monitors 12 and 13.
    s.marks.set(s.e(11), true);
    s.marks.set(s.e(17), true);  // checked in the actions tab: "half" is mixed
    // Group 10 holds one checked device and a mixed one, so it reads mixed.
    EXPECT_EQ(s.marks.state(s.e(10)), PWCheck::Mixed);
    EXPECT_EQ(s.marks.state(s.e(16)), PWCheck::Mixed);
    // Switching through every tab and resetting the copier must leave the marks as they were.
    for (PWTab tab : {PWTab::CopyActions, PWTab::EditStructure, PWTab::CopyMonitors}) {
        s.copier.setTab(tab);
        s.copier.reset();
    }
    s.copier.chooseSource(s.e(2));
    s.copier.setAllChecked(true);
    s.marks.set(s.e(11), false);
    // With 11 unchecked, device 16, which is only mixed, is the sole target.
    EXPECT_TRUE(s.copier.canCopy()) << "the mixed device alone is a target";
    s.marks.set(s.e(11), true);
    const PWCopier::Result r = s.copier.copyToTargets();
    // The targets are 11 and the mixed 16; 14 is unmarked and source device 2 is outside the
    // group.
    EXPECT_EQ(r.targets, 2);
    // Device 11 had two monitors and gets one copy, which makes three; 16 grows the same way.
    EXPECT_EQ(s.e(11).children().size(), 3u);
    EXPECT_EQ(s.e(14).children().size(), 1u);
    EXPECT_EQ(s.e(16).children().size(), 3u) << "a mixed device is a target";
    // The copy under the checked device 11 takes its mark, so 11 stays checked and does not turn
    // mixed.
    EXPECT_EQ(s.marks.state(s.e(11)), PWCheck::Checked) << "the copy under a checked device is checked";
    EXPECT_EQ(s.marks.state(s.e(11).children().back()), PWCheck::Checked);
}
