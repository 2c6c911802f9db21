// orvservice's command line, run as the program: what each first argument
// does, its exit code and what it says, with the unit going to a folder of
// the test (ORV_UNIT_DIR).
#include "ChildProcess.h"
#include "RunCommand.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

struct Outcome
{
    int code = -1;
    std::string stderrText;
};

struct Command : ::testing::Test
{
    Command() { fs::create_directories(unitFolder()); }

    // orvservice and an orv (the fake one: systemd-analyze only needs a
    // program there) in `folder`, under the test's programs folder.
    std::string install(const std::string& folder) const
    {
        const fs::path dir = fs::path(programs.path()) / folder;
        fs::create_directories(dir);
        fs::copy_file(ORVSERVICE_PROGRAM, dir / "orvservice", fs::copy_options::overwrite_existing);
        fs::copy_file(FAKE_ORV_PROGRAM, dir / "orv", fs::copy_options::overwrite_existing);
        return (dir / "orvservice").string();
    }

    Outcome run(const std::string& program, const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess child(argv, {"ORV_UNIT_DIR=" + unitFolder(), "PATH=/usr/bin:/bin"}, output.file("stderr"));
        Outcome o;
        if (child.wait(seconds(30)))
            o.code = child.code();
        o.stderrText = output.read("stderr");
        return o;
    }

    std::string unitFolder() const { return root.path() + "/etc/systemd/system"; }
    std::string unitFile() const { return unitFolder() + "/ORVService.service"; }
    bool enabled() const
    {
        return runCommand("systemctl --root=" + shellQuote(root.path()) + " is-enabled ORVService.service 2>&1")
                   .output == "enabled\n";
    }

    TempDir programs;
    TempDir root;
    TempDir output;
};

const char kUsage[] = "Usage:\norvservice [ -install | -uninstall ]\n";

TEST_F(Command, TheFirstArgumentDecides)
{
    struct Case
    {
        std::vector<std::string> args;
        bool installedBefore;
        int code;
        bool installedAfter;
        const char* says;  // a part of standard error; "" for silence
    };
    const Case kCases[] = {
        {{"i"}, false, 0, true, ""},
        {{"-I"}, false, 0, true, ""},
        {{"/install"}, false, 0, true, ""},
        {{"INSTALL", "extra"}, false, 0, true, ""},
        {{"uninstall"}, true, 0, false, ""},
        {{"u"}, true, 0, false, ""},
        {{"/U"}, true, 0, false, ""},
        {{}, false, 2, false, kUsage},
        {{"--install"}, false, 2, false, kUsage},
        {{"-uninstall-now"}, true, 2, true, kUsage},
        {{"other"}, false, 2, false, kUsage},
        {{""}, false, 2, false, kUsage},
        // Not started by systemd: the clear text, and orv is not started.
        {{"run", FAKE_ORV_PROGRAM}, false, 1, false, "NOTIFY_SOCKET is not set"},
        {{"-RUN"}, false, 1, false, "systemctl start ORVService"},
    };
    const std::string program = install("pro gram");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        fs::remove(unitFile());
        fs::remove(unitFolder() + "/multi-user.target.wants/ORVService.service");
        if (c.installedBefore) {
            ASSERT_EQ(run(program, {"install"}).code, 0);
        }
        const Outcome o = run(program, c.args);
        EXPECT_EQ(o.code, c.code) << o.stderrText;
        EXPECT_EQ(fs::exists(unitFile()), c.installedAfter);
        EXPECT_EQ(enabled(), c.installedAfter);
        if (*c.says)
            EXPECT_NE(o.stderrText.find(c.says), std::string::npos) << o.stderrText;
        else
            EXPECT_EQ(o.stderrText, "");
    }
}

TEST_F(Command, InstallForAFolderWithABlankThenAgainThenFromElsewhereThenUninstallTwice)
{
    const std::string program = install("Orvanta Monitor");
    ASSERT_EQ(run(program, {"install"}).code, 0);
    const CommandResult verified = runCommand("systemd-analyze verify " + shellQuote(unitFile()) + " 2>&1");
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_TRUE(enabled());
    const std::string text = root.read("etc/systemd/system/ORVService.service");
    EXPECT_NE(text.find("\"" + programs.path() + "/Orvanta Monitor/orv\""), std::string::npos) << text;

    const Outcome again = run(program, {"-i"});
    EXPECT_EQ(again.code, 0) << again.stderrText;
    EXPECT_EQ(root.read("etc/systemd/system/ORVService.service"), text);

    const Outcome elsewhere = run(install("other"), {"install"});
    EXPECT_EQ(elsewhere.code, 1);
    EXPECT_NE(elsewhere.stderrText.find("orvservice: "), std::string::npos) << elsewhere.stderrText;
    EXPECT_NE(elsewhere.stderrText.find(unitFile()), std::string::npos) << elsewhere.stderrText;
    EXPECT_NE(elsewhere.stderrText.find("\"" + programs.path() + "/Orvanta Monitor/orvservice\" -run"),
              std::string::npos)
        << elsewhere.stderrText;
    EXPECT_EQ(root.read("etc/systemd/system/ORVService.service"), text);

    EXPECT_EQ(run(program, {"uninstall"}).code, 0);
    EXPECT_FALSE(fs::exists(unitFile()));
    EXPECT_FALSE(enabled());
    EXPECT_EQ(run(program, {"uninstall"}).code, 0);
}

// Install said nothing when it succeeded, nor that systemd had not been
// told of the unit: it says where the unit is, whom and what it runs and
// how to start it, and (the unit going to a folder systemd does not read)
// that systemd must reload before the service can start. Uninstall says
// what it removed.
TEST_F(Command, InstallAndUninstallSayWhatTheyDid)
{
    const std::string program = install("said");
    const std::string folder = fs::path(program).parent_path().string();
    const auto stdoutOf = [&](const char* word) {
        return runCommand("ORV_UNIT_DIR=" + shellQuote(unitFolder()) + " PATH=/usr/bin:/bin " + shellQuote(program) +
                          " " + word + " 2>/dev/null");
    };
    const CommandResult installed = stdoutOf("install");
    ASSERT_EQ(installed.status, 0);
    const passwd* owner = ::getpwuid(::geteuid());
    ASSERT_NE(owner, nullptr);
    for (const std::string& part :
         {"The service ORVService is installed (" + unitFile() + ")", "runs " + folder + "/orv as " + owner->pw_name,
          std::string("\"systemctl start ORVService\""), std::string("systemd was not asked to reload its units"),
          std::string("\"systemctl daemon-reload\"")})
        EXPECT_NE(installed.output.find(part), std::string::npos) << part << "\n" << installed.output;
    // The rights it runs with, as they are: root's all, another owner's none.
    const std::string rights = std::string(owner->pw_name) == "root" ? "with all of root's rights" : "without capabilities";
    EXPECT_NE(installed.output.find(", the owner of the program folder, " + rights), std::string::npos) << installed.output;
    const CommandResult removed = stdoutOf("uninstall");
    ASSERT_EQ(removed.status, 0);
    EXPECT_EQ(removed.output.rfind("The service ORVService is uninstalled: " + unitFile() + " is removed.", 0), 0u)
        << removed.output;
    // The removal's own reason to reload, not the install's.
    EXPECT_NE(removed.output.find("\"systemctl daemon-reload\" where it reads them so that systemd forgets the service."),
              std::string::npos) << removed.output;
    EXPECT_EQ(removed.output.find("before starting"), std::string::npos) << removed.output;
}

// Installed from a folder without orv, the unit could never start.
TEST_F(Command, InstallFromAFolderWithoutOrvFailsWithAMessage)
{
    const std::string program = install("lonely");
    fs::remove(fs::path(program).parent_path() / "orv");
    const Outcome o = run(program, {"install"});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.stderrText, "orvservice: There is no program orv in " + fs::path(program).parent_path().string() +
                                " for the service to start: install orvservice beside it\n");
    EXPECT_FALSE(fs::exists(unitFile()));
    EXPECT_FALSE(enabled());
}

TEST_F(Command, TheUnitRestartsAfterAFailureAndWaitsForTheNetwork)
{
    const std::string program = install("p");
    ASSERT_EQ(run(program, {"install"}).code, 0);
    const std::string text = root.read("etc/systemd/system/ORVService.service");
    for (const char* line : {"Restart=on-failure", "Wants=network-online.target", "After=network-online.target"})
        EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << line;
    const CommandResult verified = runCommand("systemd-analyze verify " + shellQuote(unitFile()) + " 2>&1");
    EXPECT_EQ(verified.status, 0) << verified.output;
}

// An administrator's edits were overwritten, and a unit disabled by hand
// stayed disabled while install ended with 0 and no word.
TEST_F(Command, InstallKeepsAnEditedUnitSaysSoAndEnablesIt)
{
    const std::string program = install("p");
    ASSERT_EQ(run(program, {"install"}).code, 0);
    std::string text = root.read("etc/systemd/system/ORVService.service");
    text.insert(text.find("\nUser=") + 1, "Environment=ORV_MAINTAIN_LOG_DETAILS=1\n");
    root.write("etc/systemd/system/ORVService.service", text);
    fs::remove(unitFolder() + "/multi-user.target.wants/ORVService.service");
    ASSERT_FALSE(enabled());

    const Outcome o = run(program, {"install"});
    EXPECT_EQ(o.code, 0) << o.stderrText;
    EXPECT_EQ(o.stderrText, "orvservice: The unit file " + unitFile() +
                                " has been edited since orvservice wrote it, and is kept as it is; to have it "
                                "written anew, uninstall the service and install it again (the edits are lost then)\n");
    // What the kept unit runs is the administrator's, so the text of what an
    // install writes is not printed; a second install keeps it the same way.
    const CommandResult again = runCommand("ORV_UNIT_DIR=" + shellQuote(unitFolder()) + " PATH=/usr/bin:/bin " +
                                           shellQuote(program) + " install 2>/dev/null");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.output, "");
    EXPECT_EQ(root.read("etc/systemd/system/ORVService.service"), text);
    EXPECT_TRUE(enabled());
}

// A folder path that is not UTF-8 was installed, and systemd then ignored
// the unit's ExecStart.
TEST_F(Command, AFolderPathThatIsNoUtf8IsRefused)
{
    const Outcome o = run(install("caf\xe9"), {"install"});
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.stderrText.find("is not valid UTF-8, which systemd does not take"), std::string::npos) << o.stderrText;
    EXPECT_FALSE(fs::exists(unitFile()));
}

TEST_F(Command, AnUnwritableUnitFolderFailsWithTheSystemsText)
{
    // A file where the unit folder should be.
    fs::remove_all(unitFolder());
    root.write("etc/systemd/system", "");
    const Outcome o = run(install("p"), {"install"});
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.stderrText.find("Not a directory"), std::string::npos) << o.stderrText;
}

} // namespace
