// The service unit as orvservice and the options dialog register it,
// checked with systemd's own tools: systemd-analyze verify reads the unit
// and finds the programs it starts; systemctl --root tells whether it is
// enabled.
#include "platform/ServiceUnit.h"

#include "AccessList.h"
#include "FakeSystemdManager.h"
#include "PrivateBus.h"
#include "RunCommand.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::ExistingUnit;
using platform::MissingUnit;

// A program folder holding orvservice and orv (any executable will do for
// systemd-analyze, which only checks that they can be run), and a root
// whose unit folder receives the unit.
struct Unit : ::testing::Test
{
    // Copies /bin/true under the names of the service program and the main program, so
    // systemd-analyze finds both executable; overwriting lets one name be used twice.
    std::string programFolder(const std::string& name) const
    {
        const fs::path folder = fs::path(programs.path()) / name;
        fs::create_directories(folder);
        for (const char* program : {platform::kServiceProgramName, platform::kMainProgramName})
            fs::copy_file("/bin/true", folder / program, fs::copy_options::overwrite_existing);
        return folder.string();
    }
    std::string unitFolder() const { return root.path() + "/etc/systemd/system"; }
    // Creates the unit folder before returning it, with reloadSystemd false, so a test talks to a
    // systemd only where it sets that itself.
    platform::ServiceUnitPlace place() const
    {
        fs::create_directories(unitFolder());
        return {unitFolder(), false};
    }
    std::string unitFile() const { return unitFolder() + "/ORVService.service"; }
    // Empty when the unit file does not exist, so comparisons after a refused install still work.
    std::string unitText() const { return fs::exists(unitFile()) ? root.read("etc/systemd/system/ORVService.service") : ""; }

    // stderr is merged so a failed check shows systemd-analyze's complaints.
    CommandResult verify() const { return runCommand("systemd-analyze verify " + shellQuote(unitFile()) + " 2>&1"); }
    std::string enabled() const
    {
        CommandResult r = runCommand("systemctl --root=" + shellQuote(root.path()) + " is-enabled ORVService.service 2>&1");
        // Trailing newlines are stripped so the answer compares directly with "enabled"; any other
        // state or error text simply differs.
        while (!r.output.empty() && r.output.back() == '\n')
            r.output.pop_back();
        return r.output;
    }

    TempDir programs;
    TempDir root;
};

TEST_F(Unit, FoldersWithCharactersSystemdWouldReadOtherwiseStillVerify)
{
    // systemd-analyze fails when ExecStart's program is not where the unit
    // says, so each case proves the escaping of the executable's path.
    const char* const kFolders[] = {"pro gram", "100%full", "cost$HOME", "ends in blank ", "caf\u00e9"};
    // Each folder is installed, verified, checked enabled and uninstalled before the next, since
    // every case uses the one unit name.
    for (const char* name : kFolders) {
        SCOPED_TRACE(name);
        const std::string folder = programFolder(name);
        const auto result = platform::installServiceUnit(folder, ExistingUnit::Refuse, place());
        ASSERT_TRUE(result.ok()) << result.message;
        const CommandResult checked = verify();
        EXPECT_EQ(checked.status, 0) << checked.output << unitText();
        EXPECT_EQ(enabled(), "enabled");
        ASSERT_TRUE(platform::uninstallServiceUnit(MissingUnit::Refuse, place()).ok());
    }
}

TEST_F(Unit, TheTextRunsOrvServiceForOrvAsTheFolderOwner)
{
    std::string text;
    // For "/opt/a b%c$d/" the executable is quoted as "/opt/a b%%c$d/orvservice", its argument as
    // "/opt/a b%%c$$d/orv", and WorkingDirectory keeps the trailing slash, doubles % and takes no
    // quotes.
    ASSERT_TRUE(platform::serviceUnitText("/opt/a b%c$d/", "orvanta", text).ok());
    // The executable is taken literally; the argument after it expands "$".
    EXPECT_NE(text.find("\nExecStart=\"/opt/a b%%c$d/orvservice\" -run \"/opt/a b%%c$$d/orv\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nWorkingDirectory=/opt/a b%%c$d/\n"), std::string::npos) << text;
    // Restarted after a crash, within a limit; started once the network is up.
    for (const char* line : {"Description=Orvanta Service", "Type=notify", "User=orvanta",
                             "KillMode=mixed", "TimeoutStopSec=40",
                             "WantedBy=multi-user.target", "Restart=on-failure", "RestartSec=10",
                             "StartLimitIntervalSec=600", "StartLimitBurst=5", "Wants=network-online.target",
                             "After=network-online.target"})
        EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << line;
    // The user owns the folder and could swap any program in for orv; echo
    // requests go through the ping group range.
    EXPECT_EQ(text.find("CAP_NET_RAW"), std::string::npos) << text;
    EXPECT_EQ(text.find("Capabilit"), std::string::npos) << text;

    const std::string folder = programFolder("owned");
    ASSERT_EQ(::chown(folder.c_str(), 4321, 4321), 0);
    // The unit's User= follows the program folder's owner, here set to 4321.
    ASSERT_TRUE(platform::installServiceUnit(folder, ExistingUnit::Refuse, place()).ok());
    EXPECT_NE(unitText().find("\nUser=4321\n"), std::string::npos) << "an owner without a name goes by number";
}

TEST_F(Unit, AFolderSystemdCannotTakeIsRefusedAndNothingIsWritten)
{
    // The last three are no UTF-8: a Latin-1 letter, an overlong "/" and a
    // UTF-16 surrogate.
    const char* const kFolders[] = {"two\nlines", "tab\there", "say \"hi\"", "it's", "back\\slash",
                                    "caf\xe9", "over\xc0\xaflong", "half\xed\xa0\x80pair"};
    for (const char* name : kFolders) {
        SCOPED_TRACE(name);
        const auto result = platform::installServiceUnit(programFolder(name), ExistingUnit::Refuse, place());
        // Each is refused with EINVAL, and the unit folder stays empty after every case.
        EXPECT_EQ(result.error, EINVAL);
        EXPECT_NE(result.message.find("systemd does not take"), std::string::npos) << result.message;
        EXPECT_TRUE(fs::is_empty(unitFolder()));
    }
    std::string text;
    // serviceUnitText refuses a relative folder as well.
    EXPECT_EQ(platform::serviceUnitText("opt/orvanta", "root", text).error, EINVAL) << "a relative folder";
}

TEST_F(Unit, InstallingAgainKeepsTheUnitAndEachCallerHearsItsOwnAnswer)
{
    const std::string folder = programFolder("pro gram");
    // SameTextIsSuccess accepts an identical unit, while Refuse reports EEXIST naming the file;
    // neither rewrites it, as the unchanged write time shows.
    ASSERT_TRUE(platform::installServiceUnit(folder, ExistingUnit::SameTextIsSuccess, place()).ok());
    const std::string first = unitText();
    const auto written = fs::last_write_time(unitFile());

    EXPECT_TRUE(platform::installServiceUnit(folder, ExistingUnit::SameTextIsSuccess, place()).ok());
    const auto refused = platform::installServiceUnit(folder, ExistingUnit::Refuse, place());
    EXPECT_EQ(refused.error, EEXIST);
    EXPECT_NE(refused.message.find(unitFile()), std::string::npos) << refused.message;
    EXPECT_EQ(unitText(), first);
    EXPECT_EQ(fs::last_write_time(unitFile()), written);
}

// A unit was written for a folder without orv, and could never start.
TEST_F(Unit, AFolderWithoutOrvIsRefusedAndNothingIsWritten)
{
    const std::string empty = programFolder("empty");
    // Removing the main program gives ENOENT and making it read-only for its owner gives EACCES;
    // each message names the folder, and no unit is written.
    fs::remove(fs::path(empty) / platform::kMainProgramName);
    auto result = platform::installServiceUnit(empty, ExistingUnit::SameTextIsSuccess, place());
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_EQ(result.message, "There is no program orv in " + empty + " for the service to start: install orvservice beside it");
    const std::string idle = programFolder("idle");
    fs::permissions(fs::path(idle) / platform::kMainProgramName, fs::perms::owner_read);
    result = platform::installServiceUnit(idle, ExistingUnit::SameTextIsSuccess, place());
    EXPECT_EQ(result.error, EACCES);
    EXPECT_EQ(result.message, "The program " + idle + "/orv is not executable, so the service could not start it");
    EXPECT_TRUE(fs::is_empty(unitFolder()));
}

// What earlier versions wrote for the same folder and user, made from the
// current text: the first had no restart and no network wait; both gave
// orv CAP_NET_RAW.
std::vector<std::string> earlierUnitTexts(const std::string& current)
{
    auto without = [](std::string text, const std::string& line) {
        const auto at = text.find(line);
        // Removes the first occurrence of a line, leaving the text as it was when the line is
        // absent.
        return at == std::string::npos ? text : text.erase(at, line.size());
    };
    std::string restarting = current;
    const auto user = restarting.find("\nUser=");
    // Finds the newline ending the User= line and inserts the capability line just past it, before
    // whatever line came next.
    restarting.insert(restarting.find('\n', user + 1) + 1, "AmbientCapabilities=CAP_NET_RAW\n");
    std::string first = restarting;
    for (const char* line : {"Wants=network-online.target\n", "After=network-online.target\n",
                             "StartLimitIntervalSec=600\n", "StartLimitBurst=5\n", "Restart=on-failure\n",
                             "RestartSec=10\n"})
        first = without(first, line);
    // The oldest text first: no restart and no network lines, then the one with restart that still
    // grants the capability.
    return {first, restarting};
}

TEST_F(Unit, AUnitOfAnEarlierVersionForTheSameFolderIsBroughtUpToDate)
{
    const std::string folder = programFolder("p");
    ASSERT_TRUE(platform::installServiceUnit(folder, ExistingUnit::SameTextIsSuccess, place()).ok());
    const std::string current = unitText();
    for (const std::string& older : earlierUnitTexts(current)) {
        SCOPED_TRACE(older);
        root.write("etc/systemd/system/ORVService.service", older);
        // Refuse leaves an earlier unit as it is; SameTextIsSuccess then replaces it with the
        // current text, with no note, and leaves it enabled.
        EXPECT_EQ(platform::installServiceUnit(folder, ExistingUnit::Refuse, place()).error, EEXIST);
        EXPECT_EQ(unitText(), older) << "the options dialog only reports it";
        const auto result = platform::installServiceUnit(folder, ExistingUnit::SameTextIsSuccess, place());
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(result.message, "");
        EXPECT_EQ(unitText(), current);
        EXPECT_EQ(enabled(), "enabled");
    }
}

// The unit systemd runs as root was written as its folder gives files: the
// group's write bit and the users its default access list names, who could
// then change what root runs. Made anew or brought up to date over a file
// others could write, it is the installer's alone to change.
TEST_F(Unit, TheUnitFileIsTheInstallersAloneWhateverItsFolderGives)
{
    const std::string folder = programFolder("p");
    const std::string units = place().folder;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder another group";
    // The unit folder gets another group, setgid, group write and an access list naming user 4322,
    // all of which a file made there could take on.
    ASSERT_EQ(::chown(units.c_str(), 0, 4321), 0);
    ASSERT_EQ(::chmod(units.c_str(), 02775), 0);
    if (!setAccessList(units, accessListFor(0775, {4322}, 7), true))
        GTEST_SKIP() << "the file system takes no access lists";
    // The current text is captured once under these folder settings; the lambda lets EXPECT_TRUE
    // run inside the initializer.
    const std::string current = [&] {
        EXPECT_TRUE(platform::installServiceUnit(folder, ExistingUnit::SameTextIsSuccess, place()).ok());
        return unitText();
    }();
    const std::string older = earlierUnitTexts(current).front();
    struct Route
    {
        const char* name;
        std::function<void()> before;
    };
    // Two routes to one result: no file at all, and an earlier unit left writable by everyone,
    // whose 0666 mode must not survive the update.
    const Route routes[] = {
        {"made anew", [&] { ::unlink(unitFile().c_str()); }},
        {"an earlier unit others could write brought up to date",
         [&] {
             ::unlink(unitFile().c_str());
             root.write("etc/systemd/system/ORVService.service", older);
             ::chmod(unitFile().c_str(), 0666);
         }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        route.before();
        const auto result = platform::installServiceUnit(folder, ExistingUnit::SameTextIsSuccess, place());
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(unitText(), current);
        struct stat st {};
        ASSERT_EQ(::stat(unitFile().c_str(), &st), 0);
        // Mode 0644, the installer's own user and group, and no access list attribute: nothing the
        // folder gives carries over.
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_gid, ::getegid()) << "not the folder's group";
        EXPECT_LT(::getxattr(unitFile().c_str(), "system.posix_acl_access", nullptr, 0), 0)
            << "no access list from the folder";
    }
}

// An administrator's edits were replaced by the next install, and a unit
// disabled by hand stayed disabled though install said it was done.
TEST_F(Unit, InstallingAgainKeepsAnAdministratorsEditsAndLeavesTheUnitEnabled)
{
    const std::string folder = programFolder("p");
    ASSERT_TRUE(platform::installServiceUnit(folder, ExistingUnit::SameTextIsSuccess, place()).ok());
    const std::string current = unitText();
    std::string edited = current;
    const auto user = edited.find("\nUser=") + 1;
    // Replaces the User= line with another user plus an Environment line, a text that is neither
    // current nor an earlier version.
    edited.replace(user, edited.find('\n', user) - user, "User=monitor\nEnvironment=LANG=de_DE.UTF-8");
    root.write("etc/systemd/system/ORVService.service", edited);

    struct Case
    {
        const char* name;
        std::string text;
        const char* says;  // a part of the note; "" for none
    };
    const Case kCases[] = {
        {"as written", current, ""},
        {"edited", edited, "has been edited since orvservice wrote it, and is kept as it is"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        root.write("etc/systemd/system/ORVService.service", c.text);
        // Removing the wants link disables the unit, so each case also shows install enabling it
        // again.
        fs::remove(unitFolder() + "/multi-user.target.wants/ORVService.service");
        ASSERT_NE(enabled(), "enabled");
        const auto result = platform::installServiceUnit(folder, ExistingUnit::SameTextIsSuccess, place());
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(unitText(), c.text);
        EXPECT_EQ(enabled(), "enabled");
        // An edited unit succeeds with a note naming its file; an unedited one succeeds silently.
        if (*c.says) {
            EXPECT_NE(result.message.find(c.says), std::string::npos) << result.message;
            EXPECT_NE(result.message.find(unitFile()), std::string::npos) << result.message;
        } else {
            EXPECT_EQ(result.message, "");
        }
    }
}

TEST_F(Unit, AUnitForAnotherFolderIsNeverOverwritten)
{
    ASSERT_TRUE(platform::installServiceUnit(programFolder("first"), ExistingUnit::SameTextIsSuccess, place()).ok());
    const std::string first = unitText();
    // The second folder's unit text differs, so even SameTextIsSuccess refuses with EEXIST, naming
    // the file and the program the existing unit starts.
    const auto result = platform::installServiceUnit(programFolder("second"), ExistingUnit::SameTextIsSuccess, place());
    EXPECT_EQ(result.error, EEXIST);
    EXPECT_NE(result.message.find(unitFile()), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(programs.path() + "/first/orvservice"), std::string::npos) << result.message;
    EXPECT_EQ(unitText(), first);
}

TEST_F(Unit, UninstallRemovesLinkAndFileAndAMissingUnitIsTheCallersChoice)
{
    ASSERT_TRUE(platform::installServiceUnit(programFolder("p"), ExistingUnit::Refuse, place()).ok());
    ASSERT_EQ(enabled(), "enabled");
    // After uninstall both the unit file and its multi-user.target.wants link are gone; a second
    // uninstall succeeds under IsSuccess and gives ENOENT under Refuse.
    ASSERT_TRUE(platform::uninstallServiceUnit(MissingUnit::Refuse, place()).ok());
    EXPECT_FALSE(fs::exists(unitFile()));
    EXPECT_FALSE(fs::is_symlink(unitFolder() + "/multi-user.target.wants/ORVService.service"));
    EXPECT_NE(enabled(), "enabled");

    EXPECT_TRUE(platform::uninstallServiceUnit(MissingUnit::IsSuccess, place()).ok());
    const auto refused = platform::uninstallServiceUnit(MissingUnit::Refuse, place());
    EXPECT_EQ(refused.error, ENOENT);
    EXPECT_NE(refused.message.find(unitFile()), std::string::npos) << refused.message;
}

TEST_F(Unit, AFailedEnableLeavesNoUnitBehind)
{
    // A file where the wants folder belongs: the link cannot be made.
    fs::create_directories(unitFolder());
    root.write("etc/systemd/system/multi-user.target.wants", "");
    const auto result = platform::installServiceUnit(programFolder("p"), ExistingUnit::Refuse, place());
    EXPECT_EQ(result.error, ENOTDIR);
    EXPECT_NE(result.message.find("multi-user.target.wants"), std::string::npos) << result.message;
    // The unit file written before the failed link is removed again.
    EXPECT_FALSE(fs::exists(unitFile()));
}

TEST_F(Unit, AnUnusableUnitFolderIsReportedWithItsFile)
{
    // A unit folder that does not exist is not created; the error names the unit file path it
    // could not write.
    const platform::ServiceUnitPlace nowhere {root.path() + "/missing/system", false};
    const auto result = platform::installServiceUnit(programFolder("p"), ExistingUnit::Refuse, nowhere);
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_NE(result.message.find(nowhere.folder + "/ORVService.service"), std::string::npos) << result.message;
    EXPECT_FALSE(fs::exists(nowhere.folder));
}

TEST_F(Unit, TheUnitFolderComesFromTheEnvironment)
{
    ::setenv("ORV_UNIT_DIR", (unitFolder() + "/").c_str(), 1);
    const platform::ServiceUnitPlace fromEnvironment = platform::defaultServiceUnitPlace();
    ::unsetenv("ORV_UNIT_DIR");
    EXPECT_EQ(fromEnvironment.folder, unitFolder());
    EXPECT_FALSE(fromEnvironment.reloadSystemd) << "systemd reads no unit from a test folder";
    EXPECT_EQ(platform::defaultServiceUnitPlace().folder, "/etc/systemd/system");
}

// Plays systemd's manager on a private bus and counts the reloads asked of it.
class ReloadingSystemd
{
public:
    // The manager is registered with this object as userdata, which is how reload reaches reloads.
    explicit ReloadingSystemd(const std::string& address) : manager_(address, kVtable, this) {}
    bool ready() const { return manager_.ready(); }
    std::atomic<int> reloads {0};

private:
    // Each Reload call on the bus adds one and replies with no value.
    static int reload(sd_bus_message* m, void* self, sd_bus_error*)
    {
        ++static_cast<ReloadingSystemd*>(self)->reloads;
        return sd_bus_reply_method_return(m, "");
    }
    // One method, Reload, taking and returning nothing and callable without privilege.
    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Reload", "", "", reload, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };

    FakeSystemdManager manager_;
};

TEST_F(Unit, SystemdReloadsAfterEveryChangeAndOnlyThen)
{
    PrivateBus bus;
    // An empty address means no private bus could be started, so the test is skipped.
    if (bus.address().empty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    ReloadingSystemd systemd(bus.address());
    ASSERT_TRUE(systemd.ready());
    // DBUS_SYSTEM_BUS_ADDRESS points system-bus connections at the private bus while this object
    // lives.
    ScopedEnv onFake("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    platform::ServiceUnitPlace reloading = place();
    reloading.reloadSystemd = true;
    const std::string folder = programFolder("p");

    // One reload for the first install, none for an identical one, one for each rewritten earlier
    // unit, one for a remade link, one for an uninstall, none for an uninstall with nothing there.
    EXPECT_TRUE(platform::installServiceUnit(folder, ExistingUnit::SameTextIsSuccess, reloading).ok());
    EXPECT_EQ(systemd.reloads, 1);
    EXPECT_TRUE(platform::installServiceUnit(folder, ExistingUnit::SameTextIsSuccess, reloading).ok());
    EXPECT_EQ(systemd.reloads, 1) << "nothing changed";
    // An earlier version's unit rewritten: systemd keeps the old settings
    // until it reloads.
    const std::string current = unitText();
    for (const std::string& older : earlierUnitTexts(current)) {
        const int before = systemd.reloads;
        root.write("etc/systemd/system/ORVService.service", older);
        EXPECT_TRUE(platform::installServiceUnit(folder, ExistingUnit::SameTextIsSuccess, reloading).ok());
        EXPECT_EQ(unitText(), current);
        EXPECT_EQ(systemd.reloads, before + 1) << older;
    }
    // Enabled again by a new link, which systemd learns of by a reload.
    fs::remove(unitFolder() + "/multi-user.target.wants/ORVService.service");
    int before = systemd.reloads;
    EXPECT_TRUE(platform::installServiceUnit(folder, ExistingUnit::SameTextIsSuccess, reloading).ok());
    EXPECT_EQ(systemd.reloads, before + 1);
    before = systemd.reloads;
    EXPECT_TRUE(platform::uninstallServiceUnit(MissingUnit::IsSuccess, reloading).ok());
    EXPECT_EQ(systemd.reloads, before + 1);
    EXPECT_TRUE(platform::uninstallServiceUnit(MissingUnit::IsSuccess, reloading).ok());
    EXPECT_EQ(systemd.reloads, before + 1) << "nothing changed";
}

TEST_F(Unit, AnInstallThatSystemdCannotTakeIsUndone)
{
    TempDir noBus;
    platform::ServiceUnitPlace reloading = place();
    reloading.reloadSystemd = true;
    const auto result = [&] {
        // A socket path in an empty folder has no listener, so the reload fails and the install is
        // undone: no unit file and no link remain.
        ScopedEnv noSystemd("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + noBus.file("socket"));
        return platform::installServiceUnit(programFolder("p"), ExistingUnit::Refuse, reloading);
    }();
    EXPECT_NE(result.error, 0);
    EXPECT_NE(result.message.find("systemd"), std::string::npos) << result.message;
    EXPECT_FALSE(fs::exists(unitFile()));
    EXPECT_FALSE(fs::is_symlink(unitFolder() + "/multi-user.target.wants/ORVService.service"));
}

} // namespace

namespace {

// A masked unit was refused with "Cannot read the unit file ...: Invalid
// argument"; an uninstall left "ORVService.service.d/" with its drop-ins
// for the next install to take over unseen.
TEST_F(Unit, AMaskedUnitIsSaidToBeMaskedAndUninstallTakesTheDropInsAlong)
{
    fs::create_directories(unitFolder());
    // A unit file linking to /dev/null is systemd's masked state; install names it so and leaves
    // the link in place.
    fs::create_symlink("/dev/null", unitFile());
    const auto masked = platform::installServiceUnit(programFolder("p"), ExistingUnit::Refuse, place());
    EXPECT_EQ(masked.error, EEXIST);
    EXPECT_EQ(masked.message, "The service ORVService is masked: its unit file " + unitFile() +
                                  " links to /dev/null; unmask it first (systemctl unmask ORVService)");
    EXPECT_TRUE(fs::is_symlink(unitFile()));
    fs::remove(unitFile());

    ASSERT_TRUE(platform::installServiceUnit(programFolder("p"), ExistingUnit::Refuse, place()).ok());
    // A drop-in folder holding an override is added after install; uninstall must remove that
    // folder along with the unit.
    fs::create_directories(unitFile() + ".d");
    root.write("etc/systemd/system/ORVService.service.d/override.conf", "[Service]\nUser=root\n");
    ASSERT_TRUE(platform::uninstallServiceUnit(MissingUnit::Refuse, place()).ok());
    EXPECT_FALSE(fs::exists(unitFile() + ".d"));
}

} // namespace
