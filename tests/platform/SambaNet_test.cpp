#include "platform/SambaNet.h"

#include "TempDir.h"
#include "FakeNet.h"
#include "SambaServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using platform::NetOutput;
using platform::RegistryValue;
using platform::SambaNet;
using platform::ServiceRunState;

namespace {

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
    EXPECT_EQ(args, "rpc\nservice\nstatus\n-S\nwinhost\n-A\n" + authPath + "--\nSpooler\n");
    EXPECT_EQ(args.find("s3cret"), std::string::npos);
    EXPECT_EQ(fake.noted("auth"), "username = alice\npassword = s3cret word\ndomain = OFFICE\n");
    EXPECT_EQ(fake.noted("authmode"), "600\n");
    EXPECT_EQ(fake.noted("locale"), "C\n");
    ASSERT_GT(authPath.size(), 1u);
    EXPECT_NE(::access(authPath.substr(0, authPath.size() - 1).c_str(), F_OK), 0) << "credentials file left behind";
}

TEST(SambaNet, WithoutBothUserAndPasswordNoCredentialsAreSent)
{
    FakeNet fake;
    fake.answer("Spooler service is stopped.\n", "", 0);
    for (const auto& [user, password] : {std::pair<std::string, std::string>{"", ""}, {"alice", ""}, {"", "pw"}}) {
        EXPECT_EQ(SambaNet("winhost", user, password).serviceState("Spooler"), ServiceRunState::Stopped);
        EXPECT_EQ(fake.noted("args"), "rpc\nservice\nstatus\n-S\nwinhost\n-N\n--\nSpooler\n");
    }
    EXPECT_EQ(fake.noted("auth"), "(none)");
}

TEST(SambaNet, NamesBeginningWithADashAreNeverOptionsOfNet)
{
    FakeNet fake;
    fake.answer("-S service is running.\n", "", 0);
    EXPECT_EQ(SambaNet("winhost", "", "").serviceState("-S"), ServiceRunState::Running);
    EXPECT_EQ(fake.noted("args"), "rpc\nservice\nstatus\n-S\nwinhost\n-N\n--\n-S\n");
    fake.answer("Type       = REG_DWORD\nValue      = 1\n", "", 0);
    SambaNet("winhost", "", "").registryValue("HKEY_USERS", "-d", "--help");
    EXPECT_EQ(fake.noted("args"), "rpc\nregistry\ngetvalue\n-S\nwinhost\n-N\n--\nHKEY_USERS\\-d\n--help\n");
}

TEST(SambaNet, ServiceStatesAndFailuresAsNetReportsThem)
{
    FakeNet fake;
    const SambaNet net("winhost", "alice", "pw");
    const std::string config = "Configuration details:\n\tControls Accepted    = 0x5\n\tDisplay Name         = Print Spooler\n";
    struct Case { const char* state; ServiceRunState expected; };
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

    fake.answer("", "Failed to open service.  [WERR_SERVICE_DOES_NOT_EXIST]\n", 255);
    EXPECT_EQ(serviceError(net, "Ghost"), "Failed to open service.  [WERR_SERVICE_DOES_NOT_EXIST]");
    fake.answer("", "Could not connect to server winhost\nConnection failed: NT_STATUS_LOGON_FAILURE\n", 255);
    EXPECT_EQ(serviceError(net, "Spooler"), "Could not connect to server winhost; Connection failed: NT_STATUS_LOGON_FAILURE");
    fake.answer("", "", 1);
    EXPECT_EQ(serviceError(net, "Spooler"), "net ended with exit code 1 and no message.");
    EXPECT_EQ(serviceError(net, ""), "No service name is given.");
    EXPECT_EQ(serviceError(SambaNet("\\\\\\", "", ""), "Spooler"), "No computer is named.");
}

TEST(SambaNet, RegistryValuesInTheTextFormTheCheckCompares)
{
    FakeNet fake;
    const SambaNet net("winhost", "", "");
    struct Case { const char* name; const char* out; const char* err; int code; RegistryValue::Outcome outcome; const char* text; };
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
    EXPECT_EQ(fake.noted("args"), "rpc\nregistry\ngetvalue\n-S\nwinhost\n-N\n--\nHKEY_LOCAL_MACHINE\\Software\\Orvanta\nLevel\n");

    net.registryValue("HKEY_USERS", "", "");
    EXPECT_EQ(fake.noted("args"), "rpc\nregistry\ngetvalue\n-S\nwinhost\n-N\n--\nHKEY_USERS\n\n");

    fake.answer("", "registry_openkey failed: NT_STATUS_OBJECT_NAME_NOT_FOUND\n", 255);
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
    SambaNet::setDefaultPort(smbd.port());
    const SambaNet net("\\\\127.0.0.1\\", smbd.user(), SambaServer::password());
    EXPECT_EQ(net.serviceState("RemoteRegistry"), ServiceRunState::Running);
    EXPECT_EQ(net.serviceState("NETLOGON"), ServiceRunState::Stopped);
    EXPECT_EQ(serviceError(net, "Ghost"), "Failed to open service.  [WERR_SERVICE_DOES_NOT_EXIST]");

    const char kOptions[] = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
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

    const std::string refused = serviceError(SambaNet("127.0.0.1", smbd.user(), "wrong"), "RemoteRegistry");
    EXPECT_NE(refused.find("NT_STATUS_LOGON_FAILURE"), std::string::npos) << refused;
    SambaNet::setDefaultPort(0);
}

TEST(SambaNet, AMissingNetIsAClearError)
{
    const std::string oldPath = std::getenv("PATH");
    TempDir empty;
    ::setenv("PATH", empty.path().c_str(), 1);
    const std::string error = serviceError(SambaNet("winhost", "", ""), "Spooler");
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_NE(error.find("net cannot be started"), std::string::npos) << error;
}

} // namespace
