#include "forms/AutoStartEntry.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

struct AutoStart : ::testing::Test
{
    AutoStart() { ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1); }
    ~AutoStart() override { ::unsetenv("XDG_CONFIG_HOME"); }
    TempDir home;
};

TEST_F(AutoStart, OnWritesTheEntryOffRemovesIt)
{
    const std::string entry = home.file("autostart/Orvanta.desktop");
    ASSERT_EQ(AutoStartEntry::path(), entry);
    EXPECT_TRUE(AutoStartEntry::set(false, "/opt/orvanta/orv"));  // none there: no error

    ASSERT_TRUE(AutoStartEntry::set(true, "/opt/orvanta/orv"));
    const std::string text = home.read("autostart/Orvanta.desktop");
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"/opt/orvanta/orv\"\n"), std::string::npos);

    // A moved program folder is put right by the next write.
    ASSERT_TRUE(AutoStartEntry::set(true, "/srv/orv/orv"));
    EXPECT_NE(home.read("autostart/Orvanta.desktop").find("Exec=\"/srv/orv/orv\""), std::string::npos);

    ASSERT_TRUE(AutoStartEntry::set(false, "/srv/orv/orv"));
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(AutoStart, ExecQuotesCharactersTheShellRulesReserve)
{
    // Quoted: '"', '`', '$', '\' take a backslash; the entry's own string
    // escaping then doubles every backslash.
    const std::string text = AutoStartEntry::text("/home/a b/$x\"q`/o\\rv");
    EXPECT_NE(text.find("Exec=\"/home/a b/\\\\$x\\\\\"q\\\\`/o\\\\\\\\rv\"\n"), std::string::npos) << text;
}

} // namespace
