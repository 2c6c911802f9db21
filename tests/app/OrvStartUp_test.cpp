/*
 * Tests three static start-up helpers of OrvStartUp. isServiceSwitch must accept only an argument
 * list whose single argument is exactly "-service". splashWanted must read the welcome key of the
 * general section of config.ini in a given folder, and only a whole integer 0 turns the splash
 * off. raiseOpenFileLimit must lift the soft RLIMIT_NOFILE to the hard limit and return the new
 * value.
 */
#include "app/OrvStartUp.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <vector>

namespace {

TEST(OrvStartUp, OnlyTheExactSwitchMeansService)
{
    struct Case
    {
        std::vector<const char*> args;
        bool service;
    };
    const Case cases[] = {
        {{"orv", "-service"}, true},
        {{"orv"}, false},
        {{"orv", "-service "}, false},
        {{"orv", "/service"}, false},
        {{"orv", "-Service"}, false},
        {{"orv", "-SERVICE"}, false},
        {{"orv", "-service", "x"}, false},
        {{"orv", "service"}, false},
    };
    for (const Case& c : cases) {
        // The vector is copied so that a null pointer can be added as argv[argc], as a real
        // argument vector has; argc is still taken from c.args.size(), which leaves the null out.
        std::vector<const char*> argv = c.args;
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
        argv.push_back(nullptr);
        EXPECT_EQ(OrvStartUp::isServiceSwitch(static_cast<int>(c.args.size()), argv.data()), c.service);
    }
}

TEST(OrvStartUp, SplashFollowsTheWelcomeKeyReadAsAnInteger)
{
    struct Case
    {
        const char* name;
        const char* file;  // null: no config.ini
        bool splash;
    };
    const Case cases[] = {
        {"no file", nullptr, true},
        {"no key", "[general]\nlanguage=english\n", true},
        {"0", "[general]\nwelcome=0\n", false},
        {"1", "[general]\nwelcome=1\n", true},
        {"-1 is not 0", "[general]\nwelcome=-1\n", true},
        {"a word counts as missing", "[general]\nwelcome=false\n", true},
        {"empty counts as missing", "[general]\nwelcome=\n", true},
        {"other section", "[map]\nwelcome=0\n", true},
        {"CRLF and letter case", "[General]\r\nWelcome=0\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so a config.ini written by an earlier case never leaks
        // into a later one.
        TempDir dir;
        if (c.file)
            dir.write("config.ini", c.file);
        EXPECT_EQ(OrvStartUp::splashWanted(dir.slashed()), c.splash);
    }
}

} // namespace

TEST(OrvStartUp, OpenFileLimitIsRaisedToTheHardLimit)
{
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // With an infinite hard limit there is no finite target to compare against, and a hard limit
    // below 64 leaves too little room to halve.
    if (before.rlim_max == RLIM_INFINITY || before.rlim_max < 64)
        GTEST_SKIP() << "no finite hard limit to raise to";
    rlimit lowered = before;
    // Halving the soft limit makes the raise observable: with a hard limit of 4096 the soft limit
    // becomes 2048 and must return to 4096.
    lowered.rlim_cur = before.rlim_max / 2;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    const long got = OrvStartUp::raiseOpenFileLimit();
    rlimit after{};
    ::getrlimit(RLIMIT_NOFILE, &after);
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
    EXPECT_EQ(got, static_cast<long>(before.rlim_max));
}
