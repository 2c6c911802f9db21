/*
 * Tests LEWinRegistryState::check_monitor and runProbe with FakeNet, which answers the net command
 * the check runs with a set output, error text and exit code, and notes the command's arguments
 * and credentials. The cases cover how each rule judges the value text parsed from that output,
 * how the key and credentials reach the command, and which failures end in an error carrying its
 * text.
 */
#include "monitoring/LEWinRegistryState.h"

#include "common/LCError.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "FakeNet.h"
#include "ProbeRun.h"

#include <gtest/gtest.h>

namespace {

// A registry monitor on a device at the given address (empty: this computer).
struct RegistryCheck : CheckedMonitor
{
    RegistryCheck(const std::string& ip, const std::map<std::string, std::string>& params)
        : CheckedMonitor("winbox", "registry", 12, ip, params)
    {
    }
};

// Output in the form that net prints for a string value; the check takes the quoted text as the
// value.
const char kHello[] = "Type       = REG_SZ\nValue      = \"Hello World\"\n";
// Error text for a missing value in a key that did open. The check reports it as a missing field,
// not as a failure.
const char kMissing[] = "registry_queryvalue failed: NT_STATUS_OBJECT_NAME_NOT_FOUND\n";

TEST(LEWinRegistryState, RulesOverTheValuesTextForm)
{
    FakeNet net;
    struct Case { const char* name; const char* out; const char* err; const char* rule; const char* value;
                  const char* status; int result; };
    // Rules are exact and case-sensitive: a trailing blank fails equal, and "hello world" passes
    // not_equal. any_word and all_words split the expected value on blanks. With no words,
    // all_words holds and any_word fails, but a missing field fails all_words too. A dword is
    // shown and compared as lowercase hex, a multi-string as its items joined by a backslash and
    // n, and binary data only as <REG_BINARY>. An unknown rule fails.
    const Case cases[] = {
        {"exists", kHello, "", "exist", "", "Field exists. Its value is \"Hello World\".", 1},
        {"exists, not_exist", kHello, "", "not_exist", "", "Field exists. Its value is \"Hello World\".", 2},
        {"missing, exist", "", kMissing, "exist", "", "Field doesn`t exist.", 2},
        {"missing, not_exist", "", kMissing, "not_exist", "", "Field doesn`t exist.", 1},
        {"missing, not_equal", "", kMissing, "not_equal", "x", "Field doesn`t exist.", 2},
        {"missing, all_words", "", kMissing, "all_words", "", "Field doesn`t exist.", 2},
        {"equal", kHello, "", "equal", "Hello World", "Field exists. Its value is \"Hello World\".", 1},
        {"equal with a trailing blank", kHello, "", "equal", "Hello World ", "Field exists. Its value is \"Hello World\".", 2},
        {"not_equal", kHello, "", "not_equal", "hello world", "Field exists. Its value is \"Hello World\".", 1},
        {"any_word", kHello, "", "any_word", "foo World", "Field exists. Its value is \"Hello World\".", 1},
        {"all_words", kHello, "", "all_words", "foo World", "Field exists. Its value is \"Hello World\".", 2},
        {"all_words of none", kHello, "", "all_words", "", "Field exists. Its value is \"Hello World\".", 1},
        {"any_word of none", kHello, "", "any_word", " \t\n", "Field exists. Its value is \"Hello World\".", 2},
        {"dword", "Type       = REG_DWORD\nValue      = 255\n", "", "equal", "0xff", "Field exists. Its value is \"0xff\".", 1},
        {"dword in capitals", "Type       = REG_DWORD\nValue      = 255\n", "", "equal", "0xFF", "Field exists. Its value is \"0xff\".", 2},
        {"multi-string", "Type       = REG_MULTI_SZ\nValue[000] = \"a\"\nValue[001] = \"b\"\n", "", "equal", "a\\nb",
         "Field exists. Its value is \"a\\nb\".", 1},
        {"binary exists", "Type       = REG_BINARY\nValue      = 3 bytes\n", "", "exist", "",
         "Field exists. Its value is \"<REG_BINARY>\".", 1},
        {"binary compared", "Type       = REG_BINARY\nValue      = 3 bytes\n", "", "not_equal", "0x1aff",
         "Field exists. Its value is \"<REG_BINARY>\".", 2},
        {"unknown rule", kHello, "", "matches", "Hello", "Field exists. Its value is \"Hello World\".", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case with error text gets exit code 255, and each case with clean output gets 0.
        net.answer(c.out, c.err, c.err[0] ? 255 : 0);
        // A remote address makes the check ask through net instead of refusing, as it does for
        // this computer.
        RegistryCheck checked("192.0.2.7", {{"key", "HKEY_LOCAL_MACHINE"}, {"subkey", "Software\\Orvanta"},
                                      {"field", "Greeting"}, {"rule", c.rule}, {"value", c.value}});
        std::string status;
        EXPECT_EQ(LEWinRegistryState::check_monitor(checked.monitor, status), c.result);
        EXPECT_EQ(status, c.status);
    }
}

TEST(LEWinRegistryState, KeysAndFailures)
{
    FakeNet net;
    net.answer(kHello, "", 0);
    // HKLM is given here with credentials. The noted arguments show it turned into
    // HKEY_LOCAL_MACHINE and joined to the subkey with a backslash after the -- marker.
    RegistryCheck misspelt("192.0.2.7", {{"key", "HKLM"}, {"subkey", "Software"}, {"field", "x"}, {"rule", "exist"},
                                   {"user", "alice"}, {"x_passwd", "pw"}});
    std::string status;
    LEWinRegistryState::check_monitor(misspelt.monitor, status);
    // FakeNet notes each argument on its own line, and the command must begin with rpc registry
    // getvalue, -S and the address.
    EXPECT_EQ(net.noted("args").find("rpc\nregistry\ngetvalue\n-S\n192.0.2.7\n"), 0u)
        << net.noted("args");
    EXPECT_NE(net.noted("args").find("--\nHKEY_LOCAL_MACHINE\\Software\nx\n"), std::string::npos)
        << net.noted("args");
    // The credentials reach net as an auth text of username and password lines.
    EXPECT_EQ(net.noted("auth"), "username = alice\npassword = pw\n");

    auto black = [&](const std::string& ip) {
        RegistryCheck c(ip, {{"key", "HKEY_USERS"}, {"subkey", "S-1-5-18\\Nothing"}, {"field", "x"}, {"rule", "not_exist"}});
        std::string s;
        try {
            LEWinRegistryState::check_monitor(c.monitor, s);
        } catch (const LCError& e) {
            return e.message();
        }
        return "not black: " + s;
    };
    // Unlike the missing value above, failing to open the key throws, and the message is net's
    // error text without its final newline.
    net.answer("", "registry_openkey failed: NT_STATUS_OBJECT_NAME_NOT_FOUND\n", 255);
    EXPECT_EQ(black("192.0.2.7"), "registry_openkey failed: NT_STATUS_OBJECT_NAME_NOT_FOUND");
    EXPECT_EQ(black(""), "This computer has no registry: the registry check needs a Windows computer.");
    EXPECT_EQ(black("127.0.0.1"), "This computer has no registry: the registry check needs a Windows computer.");
}

} // namespace

namespace {

TEST(LEWinRegistryState, ThisComputerEndsBlackInTheMonitor)
{
    RegistryCheck checked("", {{"key", "HKEY_LOCAL_MACHINE"}, {"subkey", "Software"}, {"field", "x"}, {"rule", "exist"}});
    // runProbe turns the same refusal into black with the same text.
    const LNMonitor::Result r = runProbe<LEWinRegistryState>(checked.monitor);
    EXPECT_EQ(r.color, ColorBlack);
    EXPECT_EQ(r.statusText, "This computer has no registry: the registry check needs a Windows computer.");
}

} // namespace
