/*
 * Tests SambaNet, which runs Samba's net tool to read service states, list services, read registry
 * values, and stop, start or shut down a remote Windows computer. Most tests use FakeNet: answer()
 * sets the standard output, error text and exit code of later runs, and noted() returns what the
 * last run recorded, such as its arguments one per line, its credentials file text, path and mode,
 * and its locale. The checks pin the exact arguments net receives, that a password travels only in
 * a private file, and how net's output and failures become results or runtime_error messages. Some
 * tests drive the real net against a local SambaServer fixture and skip when it cannot start.
 */
#include "platform/SambaNet.h"

#include "AccessList.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "FakeNet.h"
#include "SambaServer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using platform::NetOutput;
using platform::RegistryValue;
using platform::SambaNet;
using platform::ServiceEntry;
using platform::ServiceRunState;

namespace {

// Gives the runtime_error message of a state query so failures compare as strings; "no error" when
// the query returns.
std::string serviceError(const SambaNet& net, const std::string& service)
{
    try {
        net.serviceState(service);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(SambaNet, CredentialsTravelInAPrivateFileNeverOnTheCommandLine)
{
    FakeNet fake;
    fake.answer("Spooler service is running.\n", "", 0);
    const SambaNet net("\\\\winhost\\", "OFFICE\\alice", "s3cret word");
    EXPECT_EQ(net.serviceState("Spooler"), ServiceRunState::Running);

    const std::string authPath = fake.noted("authpath");
    const std::string args = fake.noted("args");
    // The noted authpath already ends in a newline, which is why "--" follows it directly; "--"
    // ends net's options, so the service name can never be read as one.
    EXPECT_EQ(args, "rpc\nservice\nstatus\n-S\nwinhost\n-A\n" + authPath + "--\nSpooler\n");
    EXPECT_EQ(args.find("s3cret"), std::string::npos);
    EXPECT_EQ(fake.noted("auth"), "username = alice\npassword = s3cret word\ndomain = OFFICE\n");
    EXPECT_EQ(fake.noted("authmode"), "600\n");
    EXPECT_EQ(fake.noted("locale"), "C\n");
    ASSERT_GT(authPath.size(), 1u);
    // authpath is noted with its trailing newline, stripped here; the file must be gone once the
    // call has returned.
    EXPECT_NE(::access(authPath.substr(0, authPath.size() - 1).c_str(), F_OK), 0) << "credentials file left behind";
}

// The credentials file is made in TMPDIR: where that folder's default
// access list names another user, or the folder is group-shared, the file
// took the list (its named user read the password); it is the user's
// alone whatever its folder gives.
TEST(SambaNet, TheCredentialsFileIsTheUsersAloneWhateverItsFolderGives)
{
    // Each way of opening a folder to others is tried in a fresh temporary folder that is made
    // TMPDIR for that call alone.
    for (const FolderOpenToOthers& how : foldersOpenToOthers()) {
        SCOPED_TRACE(how.name);
        TempDir temp;
        if (!openToOthers(temp.path(), how))
            GTEST_SKIP() << "the file system keeps no access lists";
        const ScopedEnv tmpdir("TMPDIR", temp.path());
        FakeNet fake;
        fake.answer("Spooler service is running.\n", "", 0);
        const SambaNet net("\\\\winhost\\", "OFFICE\\alice", "s3cret word");
        EXPECT_EQ(net.serviceState("Spooler"), ServiceRunState::Running);
        EXPECT_EQ(fake.noted("auth"), "username = alice\npassword = s3cret word\ndomain = OFFICE\n");
        EXPECT_EQ(fake.noted("authpath").rfind(temp.path() + "/", 0), 0u) << fake.noted("authpath");
        EXPECT_EQ(fake.noted("authmode"), "600\n");
        // The fake records whether the credentials file carries an access list; "no" means none
        // came over from the folder's default list.
        EXPECT_EQ(fake.noted("authacl"), "no\n");
    }
}

TEST(SambaNet, WithoutBothUserAndPasswordNoCredentialsAreSent)
{
    FakeNet fake;
    fake.answer("Spooler service is stopped.\n", "", 0);
    // Each pair lacks a user or a password, so every run uses -N and no credentials file; one
    // FakeNet answer serves all three runs.
    for (const auto& [user, password] : {std::pair<std::string, std::string>{"", ""}, {"alice", ""}, {"", "pw"}}) {
        EXPECT_EQ(SambaNet("winhost", user, password).serviceState("Spooler"), ServiceRunState::Stopped);
        EXPECT_EQ(fake.noted("args"), "rpc\nservice\nstatus\n-S\nwinhost\n-N\n--\nSpooler\n");
    }
    EXPECT_EQ(fake.noted("auth"), "(none)");
}

TEST(SambaNet, NamesBeginningWithADashAreNeverOptionsOfNet)
{
    FakeNet fake;
    // A service named "-S" would be read as net's server option before "--"; the expected
    // arguments put it after.
    fake.answer("-S service is running.\n", "", 0);
    EXPECT_EQ(SambaNet("winhost", "", "").serviceState("-S"), ServiceRunState::Running);
    EXPECT_EQ(fake.noted("args"), "rpc\nservice\nstatus\n-S\nwinhost\n-N\n--\n-S\n");
    fake.answer("Type       = REG_DWORD\nValue      = 1\n", "", 0);
    // The hive and key are joined with a backslash into one argument after "--", and the value
    // name follows as its own, so "-d" and "--help" stay plain names.
    SambaNet("winhost", "", "").registryValue("HKEY_USERS", "-d", "--help");
    EXPECT_EQ(fake.noted("args"), "rpc\nregistry\ngetvalue\n-S\nwinhost\n-N\n--\nHKEY_USERS\\-d\n--help\n");
}

TEST(SambaNet, ServiceStatesAndFailuresAsNetReportsThem)
{
    FakeNet fake;
    const SambaNet net("winhost", "alice", "pw");
    const std::string config = "Configuration details:\n\tControls Accepted    = 0x5\n\tDisplay Name         = Print Spooler\n";
    struct Case { const char* state; ServiceRunState expected; };
    // Every state other than running, paused and stopped, including net's "Unknown State [n]",
    // maps to Pending; the configuration lines after the state line have no effect.
    const Case states[] = {
        {"running", ServiceRunState::Running},     {"paused", ServiceRunState::Paused},
        {"stopped", ServiceRunState::Stopped},     {"start pending", ServiceRunState::Pending},
        {"stop pending", ServiceRunState::Pending}, {"resume pending", ServiceRunState::Pending},
        {"pause pending", ServiceRunState::Pending}, {"Unknown State [9]", ServiceRunState::Pending},
    };
    for (const auto& c : states) {
        fake.answer(std::string("Spooler service is ") + c.state + ".\n" + config, "", 0);
        EXPECT_EQ(net.serviceState("Spooler"), c.expected) << c.state;
    }

    // net's error text becomes the message: one line loses its newline, and several lines are
    // joined with "; ".
    fake.answer("", "Failed to open service.  [WERR_SERVICE_DOES_NOT_EXIST]\n", 255);
    EXPECT_EQ(serviceError(net, "Ghost"), "Failed to open service.  [WERR_SERVICE_DOES_NOT_EXIST]");
    fake.answer("", "Could not connect to server winhost\nConnection failed: NT_STATUS_LOGON_FAILURE\n", 255);
    EXPECT_EQ(serviceError(net, "Spooler"), "Could not connect to server winhost; Connection failed: NT_STATUS_LOGON_FAILURE");
    // A failure with no message still names net's exit code.
    fake.answer("", "", 1);
    EXPECT_EQ(serviceError(net, "Spooler"), "net ended with exit code 1 and no message.");
    // An empty service name and a computer name made only of backslashes each get their own
    // message.
    EXPECT_EQ(serviceError(net, ""), "No service name is given.");
    EXPECT_EQ(serviceError(SambaNet("\\\\\\", "", ""), "Spooler"), "No computer is named.");
}

TEST(SambaNet, ServiceListLinesGiveNameAndDisplayName)
{
    FakeNet fake;
    // Only a single word at the start of a line followed by a quoted text counts: the summary
    // line, prose with two words before the quote and a line with no name are skipped. The display
    // name keeps its inner quotes and may be empty.
    fake.answer("RemoteRegistry          \"Remote Registry Service\"\n"
                "NETLOGON                \"Net Logon\"\n"
                "Spooler    \"Print \"Spooler\"\"\n"
                "Enumerating services done\n"
                "some prose \"quoted\"\n"
                "   \"no name\"\n"
                "Empty  \"\"\n",
                "", 0);
    const std::vector<ServiceEntry> services = SambaNet("winhost", "alice", "pw").services();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"RemoteRegistry", "Remote Registry Service"}, {"NETLOGON", "Net Logon"}, {"Spooler", "Print \"Spooler\""},
        {"Empty", ""}};
    ASSERT_EQ(services.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(services[i].name, expected[i].first);
        EXPECT_EQ(services[i].displayName, expected[i].second);
    }
    // Only the start is checked, since the credentials file path follows -A.
    EXPECT_EQ(fake.noted("args").rfind("rpc\nservice\nlist\n-S\nwinhost\n-A\n", 0), 0u) << fake.noted("args");

    fake.answer("", "Could not connect to server winhost\nConnection failed: NT_STATUS_LOGON_FAILURE\n", 255);
    EXPECT_THROW(SambaNet("winhost", "alice", "pw").services(), std::runtime_error);
}

TEST(SambaNet, RegistryValuesInTheTextFormTheCheckCompares)
{
    FakeNet fake;
    const SambaNet net("winhost", "", "");
    struct Case { const char* name; const char* out; const char* err; int code; RegistryValue::Outcome outcome; const char* text; };
    // DWORDs come back as hexadecimal and negatives as 32-bit two's complement: 255 gives 0xff, -1
    // gives 0xffffffff. Strings lose only their outer quotes and may span lines; multi-strings
    // join with a literal backslash-n. Binary and other types are Unreadable; a missing value, as
    // NT status or Windows code, is Missing rather than thrown, and a denied one is Unreadable.
    const Case cases[] = {
        {"dword", "Type       = REG_DWORD\nValue      = 255\n", "", 0, RegistryValue::Found, "0xff"},
        {"negative dword", "Type       = REG_DWORD\nValue      = -1\n", "", 0, RegistryValue::Found, "0xffffffff"},
        {"zero dword", "Type       = REG_DWORD\nValue      = 0\n", "", 0, RegistryValue::Found, "0x0"},
        {"string", "Type       = REG_SZ\nValue      = \"Hello \"World\"\"\n", "", 0, RegistryValue::Found, "Hello \"World\""},
        {"string over lines", "Type       = REG_EXPAND_SZ\nValue      = \"%SystemRoot%\nnext\"\n", "", 0,
         RegistryValue::Found, "%SystemRoot%\nnext"},
        {"empty string", "Type       = REG_SZ\nValue      = \"\"\n", "", 0, RegistryValue::Found, ""},
        {"multi-string", "Type       = REG_MULTI_SZ\nValue[000] = \"a\"\nValue[001] = \"b c\"\n", "", 0,
         RegistryValue::Found, "a\\nb c"},
        {"no strings", "Type       = REG_MULTI_SZ\n", "", 0, RegistryValue::Found, ""},
        {"binary", "Type       = REG_BINARY\nValue      = 3 bytes\n", "", 0, RegistryValue::Unreadable, ""},
        {"other type", "Type       = REG_QWORD\nValue      = <unprintable>\n", "", 0, RegistryValue::Unreadable, ""},
        {"missing value", "", "registry_queryvalue failed: NT_STATUS_OBJECT_NAME_NOT_FOUND\n", 255,
         RegistryValue::Missing, ""},
        {"missing value, as a Windows code", "", "registry_queryvalue failed: WERR_FILE_NOT_FOUND\n", 255,
         RegistryValue::Missing, ""},
        {"value denied", "", "registry_queryvalue failed: NT_STATUS_ACCESS_DENIED\n", 255,
         RegistryValue::Unreadable, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.answer(c.out, c.err, c.code);
        const RegistryValue v = net.registryValue("HKEY_LOCAL_MACHINE", "Software\\Orvanta", "Level");
        EXPECT_EQ(v.outcome, c.outcome);
        EXPECT_EQ(v.text, c.text);
    }
    // These are the arguments of the last run in the table.
    EXPECT_EQ(fake.noted("args"), "rpc\nregistry\ngetvalue\n-S\nwinhost\n-N\n--\nHKEY_LOCAL_MACHINE\\Software\\Orvanta\nLevel\n");

    // An empty key leaves the hive alone with no trailing backslash, and an empty value name is
    // still passed as an empty argument.
    net.registryValue("HKEY_USERS", "", "");
    EXPECT_EQ(fake.noted("args"), "rpc\nregistry\ngetvalue\n-S\nwinhost\n-N\n--\nHKEY_USERS\n\n");

    // A missing key, unlike a missing value, throws with net's error line as the message.
    fake.answer("", "registry_openkey failed: NT_STATUS_OBJECT_NAME_NOT_FOUND\n", 255);
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the exception.
    EXPECT_THROW(
        {
            try {
                net.registryValue("HKEY_LOCAL_MACHINE", "Software\\Nothing", "x");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "registry_openkey failed: NT_STATUS_OBJECT_NAME_NOT_FOUND");
                throw;
            }
        },
        std::runtime_error);
}

TEST(SambaNet, ANetThatDoesNotAnswerIsStopped)
{
    FakeNet fake;
    // hang() keeps the fake from answering; with a 200 ms timeout the call must end and report the
    // limit in seconds.
    fake.hang();
    SambaNet net("winhost", "", "");
    net.setTimeout(std::chrono::milliseconds(200));
    EXPECT_EQ(serviceError(net, "Spooler"), "net did not answer within 0.2 s and was stopped.");
}

TEST(SambaNet, TheRealNetReportsAnUnreachableComputer)
{
    if (::access("/usr/bin/net", X_OK) != 0)
        GTEST_SKIP() << "samba-common-bin is not installed";
    // Nothing listens on the SMB port of this loopback address.
    const SambaNet net("127.0.0.9", "alice", "pw");
    EXPECT_NE(serviceError(net, "Spooler").find("Could not connect to server 127.0.0.9"), std::string::npos)
        << serviceError(net, "Spooler");
}

// smbd answers for its own registry and services as a Windows computer would.
TEST(SambaNet, ARealSambaServerAnswersServicesAndRegistry)
{
    SambaServer smbd;
    if (!smbd.ready())
        GTEST_SKIP() << smbd.why();
    // setDefaultPort is static and so shared by every SambaNet; it is set back to 0 at the end so
    // later tests do not keep this server's port.
    SambaNet::setDefaultPort(smbd.port());
    const SambaNet net("\\\\127.0.0.1\\", smbd.user(), SambaServer::password());
    EXPECT_EQ(net.serviceState("RemoteRegistry"), ServiceRunState::Running);
    EXPECT_EQ(net.serviceState("NETLOGON"), ServiceRunState::Stopped);
    EXPECT_EQ(serviceError(net, "Ghost"), "Failed to open service.  [WERR_SERVICE_DOES_NOT_EXIST]");

    const char kOptions[] = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
    // smbd's own registry holds this key; the DWORD below comes back as hexadecimal text like the
    // fake's.
    const RegistryValue product = net.registryValue("HKEY_LOCAL_MACHINE", kOptions, "ProductType");
    EXPECT_EQ(product.outcome, RegistryValue::Found);
    EXPECT_EQ(product.type, "REG_SZ");
    EXPECT_EQ(product.text, "ServerNT");
    const RegistryValue control =
        net.registryValue("HKEY_LOCAL_MACHINE", "SYSTEM\\CurrentControlSet\\Services\\Eventlog", "ErrorControl");
    EXPECT_EQ(control.outcome, RegistryValue::Found);
    EXPECT_EQ(control.text, "0x1");
    EXPECT_EQ(net.registryValue("HKEY_LOCAL_MACHINE", kOptions, "NoSuchValue").outcome, RegistryValue::Missing);
    EXPECT_THROW(net.registryValue("HKEY_LOCAL_MACHINE", "SYSTEM\\NoSuchKey", "x"), std::runtime_error);

    std::vector<std::string> names;
    for (const ServiceEntry& service : net.services())
        names.push_back(service.name);
    EXPECT_NE(std::find(names.begin(), names.end(), "RemoteRegistry"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "NETLOGON"), names.end());

    // With a wrong password the real server refuses the logon, and the message keeps net's NT
    // status.
    const std::string refused = serviceError(SambaNet("127.0.0.1", smbd.user(), "wrong"), "RemoteRegistry");
    EXPECT_NE(refused.find("NT_STATUS_LOGON_FAILURE"), std::string::npos) << refused;
    SambaNet::setDefaultPort(0);
}

// The fixture ends what it started: smbd, and the samba-dcerpcd and rpcd_*
// helpers that `net rpc` made it start, which leave its process group.
TEST(SambaNet, TheSambaServerLeavesNoProcessBehind)
{
    // The folder outlives the fixture's scope so its processes can be looked up after the
    // destructor has run.
    std::string folder;
    {
        SambaServer smbd;
        if (!smbd.ready())
            GTEST_SKIP() << smbd.why();
        folder = smbd.folder();
        SambaNet::setDefaultPort(smbd.port());
        const SambaNet net("\\\\127.0.0.1\\", smbd.user(), SambaServer::password());
        EXPECT_EQ(net.serviceState("RemoteRegistry"), ServiceRunState::Running);
        SambaNet::setDefaultPort(0);
        // More than one process under the folder means net rpc made smbd start helpers.
        EXPECT_GT(SambaServer::processesOf(folder).size(), 1u) << "no helper was started";
    }
    // Once the fixture is destroyed, no process remains under its folder.
    EXPECT_EQ(SambaServer::processesOf(folder), std::vector<pid_t>{});
}

TEST(SambaNet, AMissingNetIsAClearError)
{
    // PATH points at an empty folder so net cannot be found, and is restored before any
    // expectation runs.
    const std::string oldPath = std::getenv("PATH");
    TempDir empty;
    ::setenv("PATH", empty.path().c_str(), 1);
    const std::string error = serviceError(SambaNet("winhost", "", ""), "Spooler");
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_NE(error.find("net cannot be started"), std::string::npos) << error;
}

// Gives the runtime_error message of any call, or "no error" when it returns.
template <typename F>
std::string failureOf(F f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(SambaNet, RestartRequestsAsNetTakesThem)
{
    FakeNet fake;
    const SambaNet net("\\\\winhost\\", "alice", "pw");
    net.stopService("Spooler");
    EXPECT_EQ(fake.noted("args"), "rpc\nservice\nstop\n-S\nwinhost\n-A\n" + fake.noted("authpath") + "--\nSpooler\n");
    net.startService("Spooler");
    EXPECT_EQ(fake.noted("args"), "rpc\nservice\nstart\n-S\nwinhost\n-A\n" + fake.noted("authpath") + "--\nSpooler\n");
    // The two true flags give -r and -f, -t carries the delay, and -C carries the message as one
    // argument, blanks and ";" included.
    net.shutdown("web01 down; now", 30, true, true);
    const std::string args = fake.noted("args");
    // Shutdown arguments end with the credentials path and have no "--"; the password appears
    // nowhere in them.
    EXPECT_EQ(args, "rpc\nshutdown\n-r\n-f\n-t\n30\n-C\nweb01 down; now\n-S\nwinhost\n-A\n" + fake.noted("authpath"));
    EXPECT_EQ(args.find("pw"), std::string::npos);
    // A negative delay is sent as 0, false flags send neither -r nor -f, and an empty message
    // still follows -C as an empty argument.
    net.shutdown("", -3, false, false);
    EXPECT_EQ(fake.noted("args").rfind("rpc\nshutdown\n-t\n0\n-C\n\n-S\n", 0), 0u) << fake.noted("args");

    fake.playService("stop pending");
    // serviceStateWord returns net's state word as text, a two-word state included.
    EXPECT_EQ(net.serviceStateWord("Spooler"), "stop pending");
    EXPECT_EQ(failureOf([&] { net.stopService(""); }), "No service name is given.");
}

// The actions log on as a user even with an empty password; the checks do not.
TEST(SambaNet, AUserWithAnEmptyPasswordCanBeThatUser)
{
    FakeNet fake;
    SambaNet net("winhost", "alice", "");
    // Without setUserWithoutPassword an empty password means no credentials; with it the file
    // names the user with an empty password, and no domain line since the user has none.
    net.stopService("Spooler");
    EXPECT_EQ(fake.noted("auth"), "(none)");
    net.setUserWithoutPassword(true);
    net.stopService("Spooler");
    EXPECT_EQ(fake.noted("auth"), "username = alice\npassword = \n");
    // With no user name the setting still gives no credentials.
    SambaNet nobody("winhost", "", "");
    nobody.setUserWithoutPassword(true);
    EXPECT_FALSE(nobody.hasCredentials());
}

TEST(SambaNet, FailuresInWindowsWords)
{
    FakeNet fake;
    const SambaNet net("winhost", "alice", "pw");
    struct Case { const char* name; const char* err; int code; const char* text; };
    // Known NT and WERR codes in net's error text become Windows' own messages; the code must
    // match as a whole name, so a longer one keeps net's line. Other text passes through, and
    // silence names the exit code.
    const Case cases[] = {
        {"logon", "Could not connect to server winhost\nConnection failed: NT_STATUS_LOGON_FAILURE\n", 255,
         "Logon failure: unknown user name or bad password."},
        {"denied", "Shutdown of remote machine failed\nresult was: WERR_ACCESS_DENIED\n", 255, "Access is denied."},
        {"refused", "Connection failed: NT_STATUS_CONNECTION_REFUSED\n", 255, "The network path was not found."},
        {"unknown service", "Failed to open service.  [WERR_SERVICE_DOES_NOT_EXIST]\n", 255,
         "The specified service does not exist as an installed service."},
        {"a longer name is not the known one", "Connection failed: NT_STATUS_ACCESS_DENIED_X\n", 255,
         "Connection failed: NT_STATUS_ACCESS_DENIED_X"},
        {"other", "Something odd\n", 1, "Something odd"},
        {"silent", "", 3, "net ended with exit code 3 and no message."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.answer("", c.err, c.code);
        // Shutdown and startService both go through the same translation.
        EXPECT_EQ(failureOf([&] { net.shutdown("x", 1, true, false); }), c.text);
        EXPECT_EQ(failureOf([&] { net.startService("Spooler"); }), c.text);
    }
    // Output with no state line becomes the error message itself.
    fake.answer("garbage\n", "", 0);
    EXPECT_EQ(failureOf([&] { net.serviceStateWord("Spooler"); }), "garbage");
}

// smbd hands a shutdown request to its "shutdown script", as Windows would
// start its countdown.
TEST(SambaNet, ARealSambaServerTakesTheShutdownRequest)
{
    TempDir scripts;
    // The script writes each argument it gets in brackets, one per line, so empty or blank-holding
    // arguments stay visible.
    scripts.write("record.sh", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " + scripts.file("shutdown.txt") + "\n");
    ::chmod(scripts.file("record.sh").c_str(), 0755);
    SambaServer::Options options;
    options.address = "127.0.0.2";
    // The expected file shows %z, %t, %r and %f handing the script the message, the delay and the
    // two flags, in that order.
    options.globalLines = "  shutdown script = " + scripts.file("record.sh") + " %z %t %r %f\n";
    SambaServer smbd(options);
    if (!smbd.ready())
        GTEST_SKIP() << smbd.why();
    SambaNet::setDefaultPort(smbd.port());
    SambaNet("127.0.0.2", smbd.user(), SambaServer::password()).shutdown("web01 down", 45, true, true);
    EXPECT_EQ(scripts.read("shutdown.txt"), "[web01 down]\n[45]\n[-r]\n[-f]\n");
    // A refused logon on a real server gets the same translated message as with the fake.
    EXPECT_EQ(failureOf([&] { SambaNet("127.0.0.2", smbd.user(), "wrong").shutdown("x", 1, false, false); }),
              "Logon failure: unknown user name or bad password.");
    SambaNet::setDefaultPort(0);
}

} // namespace
