/*
 * Tests PWDocument. Loading from text or disk refuses malformed, special or too deeply nested
 * files and keeps the document already loaded. nextId and takeIds count and hand out ids. Each tab
 * has its own rows, texts and images. Saves are checked on real files: bytes, encoding, comments,
 * backups, links, modes, owners and access lists. Some tests need root, a small mounted disk or
 * access-list support, and skip when these are missing.
 */
#include "planwright/core/PWDocument.h"

#include "common/LCProjectDepth.h"

#include "platform/SystemErrorText.h"
#include "sample/OrvSample.h"
#include "AccessList.h"
#include "AsUser.h"
#include "FolderRule.h"
#include "RunCommand.h"
#include "SmallDisk.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Parses xml under a fixed path that does not exist on disk. A failed load is reported and the
// document is still returned.
PWDocument loaded(const std::string& xml)
{
    PWDocument doc;
    std::string error;
    EXPECT_TRUE(doc.loadText(xml, "/nowhere/p.xml", error)) << error;
    return doc;
}

// Joins row names with commas, each followed by its id if it has one, for example
// "Device6,Node8,Thing".
std::string names(const PWDocument& doc, const std::vector<LCXmlElement>& rows)
{
    std::string s;
    for (const LCXmlElement& e : rows)
        s += (s.empty() ? "" : ",") + e.name() + (e.hasAttribute("id") ? e.attribute("id") : std::string());
    return s;
}

} // namespace

TEST(PWDocument, FindMaxIdGivesTheNextId)
{
    struct Case { const char* name; const char* body; std::int64_t next; };
    // nextId is one above the largest id counted. Only groups, nodes, devices and monitors inside
    // devices count, and only plain digits from 1 to 2147483647. So '3' counts while ' 7', '-5',
    // '0' and 2^31 do not, and "no ids" gives 0.
    const Case cases[] = {
        {"a map node holds the largest", "<Group id='5'><Node id='57'/></Group><Device id='9'/>", 58},
        {"no ids", "<Group name='x'/><Device/>", 0},
        {"2^31 is not counted", "<Group id='2147483648'/><Device id='12'/>", 13},
        {"2^31-1 is counted", "<Node id='2147483647'/>", 2147483648LL},
        {"nested groups to any depth", "<Group id='5'><Group id='6'><Group id='70'/></Group></Group>", 71},
        {"monitors of devices", "<Device id='5'><Monitor id='90'/></Device>", 91},
        {"monitors outside devices and other elements pass", "<Group id='5'><Monitor id='90'/><Other id='99'/></Group>", 6},
        {"not a number, negative, zero", "<Group id='x'/><Group id='-5'/><Node id='0'/><Node id=' 7'/><Node id='3'/>", 4},
        {"connections do not count", "<Node id='3'/><Connections id='50'><Connector devId1='60'/></Connections>", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PWDocument doc = loaded(std::string("<NetProject version='3'>") + c.body + "</NetProject>");
        EXPECT_EQ(doc.nextId(), c.next);
    }
}

TEST(PWDocument, IdsPastTheLargestAreRefused)
{
    PWDocument doc = loaded("<NetProject><Node id='2147483645'/></NetProject>");
    // Three ids from 2147483646 would end at 2147483648, which is past the largest, so takeIds
    // returns nullopt and nextId does not move.
    EXPECT_EQ(doc.takeIds(3), std::nullopt);
    EXPECT_EQ(doc.nextId(), 2147483646) << "nothing taken";
    // Two ids end exactly at 2147483647. After that nextId is 2147483648, and even a single id is
    // refused.
    EXPECT_EQ(doc.takeIds(2), 2147483646);
    EXPECT_EQ(doc.takeIds(1), std::nullopt);
}

TEST(PWDocument, RefusedFilesLeaveTheLoadedDocument)
{
    PWDocument doc = loaded("<NetProject><Group id='5' name='keep'/><Connections/></NetProject>");
    struct Case { const char* name; std::string text; const char* says; };
    const Case cases[] = {
        {"not well-formed", "<NetProject><Group></NetProject>", "at byte"},
        {"another document element", "<Project/>", "<Project>"},
        {"empty", "", "No document element"},
    };
    // For each refused text, the document, its loaded path and its next id must stay those of the
    // earlier load.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(doc.loadText(c.text, "/other.xml", error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(doc.root().firstChild().attribute("name"), "keep");
        EXPECT_EQ(doc.loadedPath(), "/nowhere/p.xml");
        EXPECT_EQ(doc.nextId(), 6);
    }
    std::string error;
    EXPECT_FALSE(doc.load("/nonexistent/dir/p.xml", error));
    // A missing file reports only the system's text for ENOENT.
    EXPECT_EQ(error, platform::errnoText(ENOENT));
}

// A FIFO named like a project blocked the load for ever; a link to
// /dev/zero read until memory ran out.
TEST(PWDocument, SpecialFilesAreRefusedWithAMessage)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe.xml").c_str(), 0600), 0);
    // zero.xml is a link, so the type in the message is that of the file it points to.
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.xml"));
    PWDocument doc = loaded("<NetProject><Group id='5' name='keep'/><Connections/></NetProject>");
    struct Case { const char* name; const char* says; };
    const Case cases[] = {
        {"pipe.xml", "it is a FIFO (named pipe), not a regular file"},
        {"zero.xml", "it is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(doc.load(dir.file(c.name), error));
        EXPECT_EQ(error, c.says);
        EXPECT_EQ(doc.root().firstChild().attribute("name"), "keep");
    }
}

// 60,000 nested groups overflowed the stack while the ids were counted;
// the window's trees lay out deep rows by recursion, so such a file is
// refused as orv refuses it, and one at the limit is counted.
TEST(PWDocument, DeeplyNestedGroupsAreCountedToOrvsLimitAndRefusedBeyond)
{
    // Ninety-nine nested groups are within the limit, and the device's id is still counted: 60005
    // + 1.
    const PWDocument doc = loaded(nestedGroups(99, "<Device id='60005'/>"));
    EXPECT_EQ(doc.nextId(), 60006);

    PWDocument deep;
    std::string error;
    EXPECT_FALSE(deep.loadText(nestedGroups(60000, "<Device id='60005'/>"), "/nowhere/p.xml", error));
    EXPECT_EQ(error, "a group on level 101: " + LCProjectDepth::limitText());
    // With 100 groups the groups pass, but the device sits on level 101 and is refused.
    EXPECT_FALSE(deep.loadText(nestedGroups(100, "<Device id='60005'/>"), "/nowhere/p.xml", error));
    EXPECT_EQ(error, "a device on level 101: " + LCProjectDepth::limitText());

    // 100,000 elements nested in a monitor loaded, and saving them froze the
    // window for seconds: the limit holds inside a monitor too.
    std::string inside;
    // Builds 100,000 nested <x> elements, closed in reverse order so the text stays well-formed.
    for (int i = 0; i < 100000; ++i)
        inside += "<x>";
    for (int i = 0; i < 100000; ++i)
        inside += "</x>";
    EXPECT_FALSE(deep.loadText(nestedGroups(1, "<Device id='2'><Monitor id='3'>" + inside + "</Monitor></Device>"),
                               "/nowhere/p.xml", error));
    // The message names the element and how deep it lies inside the monitor.
    EXPECT_EQ(error, "<x> 101 levels inside <Monitor>: " + LCProjectDepth::limitText());
}

// A file declared ISO-8859-1 was written back in UTF-8 under the same
// declaration: "Café" read back as "CafÃ©", doubling on every save.
TEST(PWDocument, ALatin1FileIsWrittenAsTheDeclarationSays)
{
    TempDir dir;
    dir.write("latin.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<NetProject><Group id=\"5\" name=\"Caf\xe9\"/>"
                           "<Connections/></NetProject>\n");
    std::string text = dir.file("latin.xml");
    // The second round loads the file saved by the first, so a double encoding on save would show
    // as a changed name.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        PWDocument doc;
        std::string error;
        ASSERT_TRUE(doc.load(text, error)) << error;
        // In memory the name is UTF-8: the single Latin-1 byte \xe9 reads as \xc3\xa9.
        EXPECT_EQ(doc.root().firstChild().attribute("name"), "Caf\xc3\xa9");
        ASSERT_TRUE(doc.save(dir.file("saved.xml")).ok());
        text = dir.file("saved.xml");
    }
    const CommandResult lint = runCommand("xmllint --xpath 'string(//Group/@name)' " + shellQuote(text) + " 2>&1");
    EXPECT_EQ(lint.output, "Caf\xc3\xa9\n") << "another reader agrees";
}

// Comments and processing instructions of the file were dropped on save.
TEST(PWDocument, CommentsAndProcessingInstructionsAreKept)
{
    TempDir dir;
    dir.write("p.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- site plan -->\n<?orv-note keep?>\n"
                       "<NetProject><!-- the groups --><Group id=\"5\" name=\"a\"/><Connections/></NetProject>\n");
    PWDocument doc;
    std::string error;
    ASSERT_TRUE(doc.load(dir.file("p.xml"), error)) << error;
    // Comments and processing instructions are nodes but not rows, so only the group is listed.
    EXPECT_EQ(names(doc, doc.rowChildren(doc.root(), {})), "Group5") << "the rows show elements only";
    ASSERT_TRUE(doc.save(dir.file("saved.xml")).ok());
    const std::string saved = dir.read("saved.xml");
    for (const char* kept : {"<!-- site plan -->", "<?orv-note keep?>", "<!-- the groups -->"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << " in\n" << saved;
}

// Saving replaced a link by a file and the file's owner and mode by the
// saving process's.
TEST(PWDocument, SavingThroughALinkKeepsTheLinkAndTheFilesModeAndOwner)
{
    TempDir dir;
    const std::string original = writeOrvSample(dir.file("real.xml"));
    ASSERT_EQ(::chmod(dir.file("real.xml").c_str(), 0644), 0);
    // Owner and group apart, so that a save that swapped them shows.
    ASSERT_EQ(::chown(dir.file("real.xml").c_str(), 65534, 4321), 0);
    // The link is relative, so it is resolved from the folder it sits in.
    std::filesystem::create_symlink("real.xml", dir.file("link.xml"));
    PWDocument doc;
    std::string error;
    ASSERT_TRUE(doc.load(dir.file("link.xml"), error)) << error;
    LCXmlElement(doc.root().firstChild()).replaceAttribute("name", "Renamed");
    ASSERT_TRUE(doc.save(dir.file("link.xml")).ok());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.xml")));
    EXPECT_NE(dir.read("real.xml").find("name=\"Renamed\""), std::string::npos);
    // The backup is named after the file the link points to, not after the link.
    EXPECT_EQ(dir.read("real.xml.bak"), original);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("real.xml").c_str(), &st), 0);
    // The rewritten file keeps its earlier mode and owner rather than taking the saving process's.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 4321u);
}

TEST(PWDocument, OnlyALastConnectionsIsHidden)
{
    struct Case { const char* body; const char* shown; };
    // Only a Connections element that is the root's last child is hidden. One placed first is
    // shown, and a lone Connections leaves no rows.
    const Case cases[] = {
        {"<Group id='5'/><Node id='6'/><Connections/>", "Group5,Node6"},
        {"<Group id='5'/><Group id='6'/>", "Group5,Group6"},
        {"<Connections/><Group id='5'/>", "Connections,Group5"},
        {"", ""},
        {"<Connections/>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const PWDocument doc = loaded(std::string("<NetProject>") + c.body + "</NetProject>");
        EXPECT_EQ(names(doc, doc.rowChildren(doc.root(), {})), c.shown);
    }
}

TEST(PWDocument, RowsTextsAndImagesFollowTheTabAndElement)
{
    const PWDocument doc = loaded(
        "<NetProject><Group id='5' name='G'><Device id='6' name='d' ipAddress='10.0.0.1' devType='3'><Monitor id='7' name='m'/></Device>"
        "<Node id='8'/><Thing/></Group><Connections/></NetProject>");
    const LCXmlElement g = doc.root().firstChild();
    const LCXmlElement d = g.firstChild();
    // Rows hold every element child, so even the unknown Thing is shown.
    EXPECT_EQ(names(doc, doc.rowChildren(g, {})), "Device6,Node8,Thing");
    struct Case { PWTab tab; bool show; const char* rows; };
    // Monitors under a device appear in the actions tab, in the structure tab only when show is
    // set, and never in the monitors tab.
    const Case cases[] = {
        {PWTab::CopyMonitors, false, ""}, {PWTab::CopyMonitors, true, ""}, {PWTab::CopyActions, false, "Monitor7"},
        {PWTab::EditStructure, false, ""}, {PWTab::EditStructure, true, "Monitor7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(doc, doc.rowChildren(d, {c.tab, c.show})), c.rows) << static_cast<int>(c.tab) << c.show;
    // A monitor has no row children in the actions tab.
    EXPECT_EQ(doc.rowChildren(d.firstChild(), {PWTab::CopyActions, false}).size(), 0u);

    EXPECT_EQ(doc.rowText(doc.root()), "My Network Places");
    EXPECT_EQ(doc.rowText(g), "G");
    // A device's text is its name, then its address in parentheses.
    EXPECT_EQ(doc.rowText(d), "d (10.0.0.1)");
    EXPECT_EQ(doc.rowText(d.firstChild()), "m");
    EXPECT_EQ(doc.rowText(d.nextSibling()), "") << "a map node has no text";

    EXPECT_EQ(doc.rowImage(doc.root()), 0);
    EXPECT_EQ(doc.rowImage(g), 1);
    EXPECT_EQ(doc.rowImage(d.nextSibling()), -1);
    EXPECT_EQ(doc.rowImage(d.firstChild()), -1);
    // devType picks the device image. Out-of-range values such as 14, non-numbers and an empty
    // value give -1.
    const std::pair<const char*, int> types[] = {{"0", 2}, {"6", 8}, {"7", 0}, {"8", 9}, {"13", 14}, {"14", -1}, {"x", -1}, {"", -1}};
    for (const auto& [type, image] : types) {
        PWDocument one = loaded(std::string("<NetProject><Device devType='") + type + "'/></NetProject>");
        EXPECT_EQ(one.rowImage(one.root().firstChild()), image) << type;
    }
    const PWDocument bare = loaded("<NetProject><Device/></NetProject>");
    EXPECT_EQ(bare.rowText(bare.root().firstChild()), " ()") << "missing attributes read as empty";
}

TEST(PWDocument, AnOrvFileLoadedAndSavedUnchangedKeepsItsBytes)
{
    TempDir dir;
    const std::string original = writeOrvSample(dir.file("orv.xml"));
    PWDocument doc;
    std::string error;
    ASSERT_TRUE(doc.load(dir.file("orv.xml"), error)) << error;
    // Loading alone does not mark the document changed.
    EXPECT_FALSE(doc.isChanged());
    ASSERT_EQ(doc.save(dir.file("copy.xml")).error, 0);
    EXPECT_EQ(dir.read("copy.xml"), original);
    EXPECT_FALSE(std::filesystem::exists(dir.file("orv.xml.bak"))) << "another name leaves the loaded file alone";
    EXPECT_EQ(dir.read("orv.xml"), original);
    struct stat st {};
    ASSERT_EQ(stat(dir.file("copy.xml").c_str(), &st), 0);
    // umask can only be read by setting it, so the value is put straight back.
    const mode_t umask = ::umask(0);
    ::umask(umask);
    // For example, a umask of 022 gives 0660 & ~022 = 0640.
    EXPECT_EQ(st.st_mode & 0777, 0660u & ~umask) << "made as orv makes a project file";
}

// A project file removed since it was loaded, saved again, was made 0600
// whatever the umask, where orv makes it as the folder gives its files: a
// team whose umask lets the group read lost the file. Made anew, it is
// the owner's and the group's as the umask lets, never everybody's.
TEST(PWDocument, AFileMadeAnewIsAsTheUmaskLetsButNeverEverybodys)
{
    struct Case
    {
        mode_t umask;
        mode_t mode;
    };
    // The mode is 0660 & ~umask. For example, 022 gives 0640 and 077 gives 0600, while umask 0
    // still gives 0660 and not 0666.
    const Case cases[] = {{002, 0660}, {022, 0640}, {027, 0640}, {077, 0600}, {0, 0660}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.umask));
        TempDir dir;
        const std::string path = dir.file("p.xml");
        writeOrvSample(path);
        PWDocument doc;
        std::string error;
        ASSERT_TRUE(doc.load(path, error)) << error;
        // The loaded file is removed, so the save to the same path has to create it again.
        ASSERT_EQ(::unlink(path.c_str()), 0);
        // The umask is restored before any ASSERT, so a failing case does not leave the whole
        // process with the test's umask.
        const mode_t kept = ::umask(c.umask);
        const platform::SaveResult recreated = doc.save(path);
        const platform::SaveResult anew = doc.save(dir.file("other.xml"));
        ::umask(kept);
        ASSERT_TRUE(recreated.ok()) << recreated.reason;
        ASSERT_TRUE(anew.ok()) << anew.reason;
        for (const std::string& file : {path, dir.file("other.xml")}) {
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.mode) << file;
        }
    }
}

TEST(PWDocument, SavingOntoTheLoadedFileKeepsItAsBak)
{
    TempDir dir;
    const std::string original = writeOrvSample(dir.file("p.xml"));
    // The older backup must be replaced by the file as it was loaded.
    dir.write("p.xml.bak", "an older backup");
    // The sub folder lets "sub/../p.xml" spell the loaded file another way.
    std::filesystem::create_directory(dir.file("sub"));
    PWDocument doc;
    std::string error;
    ASSERT_TRUE(doc.load(dir.file("p.xml"), error)) << error;
    LCXmlElement(doc.root().firstChild()).replaceAttribute("name", "Renamed");
    // Marking the document changed lets the test see a successful save clear the flag.
    doc.markChanged();
    // The same file by another spelling is still the loaded file.
    ASSERT_EQ(doc.save(dir.file("sub/../p.xml")).error, 0);
    EXPECT_FALSE(doc.isChanged());
    EXPECT_EQ(dir.read("p.xml.bak"), original);
    EXPECT_NE(dir.read("p.xml").find("name=\"Renamed\""), std::string::npos);
    const CommandResult lint = runCommand("xmllint --noout " + shellQuote(dir.file("p.xml")) + " 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.output;
}

TEST(PWDocument, AFailedSaveOnAFullDiskKeepsFileAndBak)
{
    TempDir outer;
    const std::string original = writeOrvSample(outer.file("orv.xml"));
    // A 64 KiB disk can be filled quickly. The test skips when it cannot be mounted.
    SmallDisk disk(outer.file("small"), 64 * 1024);
    if (!disk.ready())
        GTEST_SKIP() << disk.why();
    const std::string mnt = disk.path();

    const std::string path = mnt + "/p.xml";
    std::filesystem::copy_file(outer.file("orv.xml"), path);
    PWDocument doc;
    std::string error;
    ASSERT_TRUE(doc.load(path, error)) << error;
    LCXmlElement(doc.root().firstChild()).replaceAttribute("name", "First save");
    ASSERT_EQ(doc.save(path).error, 0);
    const std::string saved = readFile(path);
    // The first save onto the loaded file moved the original bytes to .bak.
    ASSERT_EQ(readFile(path + ".bak"), original);

    disk.fill();
    LCXmlElement(doc.root().firstChild()).replaceAttribute("name", "Second save");
    doc.markChanged();
    // A save onto a full disk fails with ENOSPC. The document stays changed, the file keeps the
    // first save, and the backup still holds the original.
    const int err = doc.save(path).error;
    EXPECT_EQ(err, ENOSPC);
    EXPECT_EQ(platform::errnoText(err), "No space left on device");
    EXPECT_TRUE(doc.isChanged());
    EXPECT_EQ(readFile(path), saved);
    EXPECT_EQ(readFile(path + ".bak"), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mnt), {}), 3) << "no temporary file is left";
}

namespace {

// Separate ids for the planner, the listed reader and the folder's group, so a swapped owner or
// group shows in the breaches check.
constexpr uid_t kPlannerUid = 4101;
constexpr uid_t kTeamReaderUid = 4242;
constexpr gid_t kPlannersGid = 4343;

} // namespace

// Every file a save writes, found by walking the folder, is as the rule
// asks (FolderRule.h): alice.xml 0640 without an access list in a team
// folder with a default list was saved with the list, and the team read it;
// in a group-shared folder a member's new file was not the group's to
// write. The backup is the file replaced, as private as it was.
TEST(PWDocument, EverySaveIsAsItsFolderGives)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to save as other users";
    struct Setup
    {
        const char* name;
        mode_t folderMode;
        gid_t folderGid;
        bool defaultList;
        mode_t umask;
    };
    const Setup setups[] = {
        {"a team folder with a default access list", 0750, kPlannersGid, true, 022},
        {"a group-shared folder", 02775, kPlannersGid, false, 022},
        {"a group-shared folder, umask 002", 02775, kPlannersGid, false, 002},
    };
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.name);
        TempDir dir;
        const std::string loaded = dir.file("alice.xml");
        writeOrvSample(loaded);
        ASSERT_EQ(::chown(dir.path().c_str(), kPlannerUid, setup.folderGid), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), setup.folderMode), 0);
        // accessListFor builds the folder's default list including the team reader, and the test
        // skips where the file system refuses it.
        if (setup.defaultList && !setAccessList(dir.path(), accessListFor(0750, {kTeamReaderUid}, 6), true))
            GTEST_SKIP() << "the file system keeps no access lists";
        ASSERT_EQ(::chown(loaded.c_str(), kPlannerUid, setup.folderGid), 0);
        ASSERT_EQ(::chmod(loaded.c_str(), 0640), 0);
        // The folder is recorded before the save, so the breach check can compare each file with
        // what was there.
        const std::map<std::string, FileLook> before = walkFolder(dir.path());
        // The lambda runs as the planner in the folder's group, sets its own umask, and returns an
        // empty string on success or the step that failed.
        const std::string result = runAsUser(kPlannerUid, setup.folderGid, {setup.folderGid}, [&] {
            ::umask(setup.umask);
            PWDocument doc;
            std::string error;
            if (!doc.load(loaded, error))
                return "load: " + error;
            LCXmlElement(doc.root().firstChild()).replaceAttribute("name", "Saved");
            // Saving onto the loaded file makes a backup; copy.xml is made anew.
            for (const std::string& path : {loaded, dir.file("copy.xml")})
                if (const platform::SaveResult r = doc.save(path); !r.ok())
                    return "save " + path + ": " + r.reason;
            return std::string();
        });
        ASSERT_EQ(result, "");
        ASSERT_TRUE(std::filesystem::exists(loaded + ".bak"));
        ASSERT_TRUE(std::filesystem::exists(dir.file("copy.xml")));
        const FileLook replaced = before.at(loaded);
        // The callback holds the .bak to the look alice.xml had before and passes nullptr for
        // every other path. An empty list means no file breaks the rule.
        EXPECT_EQ(folderRuleBreaches(before, walkFolder(dir.path()), {kPlannerUid, setup.umask},
                                     [&](const std::string& path) { return path == loaded + ".bak" ? &replaced : nullptr; }),
                  std::vector<std::string>{});
    }
}
