#include "common/LCOptions.h"

#include "common/Cryptography.h"
#include "platform/IniDocument.h"
#include "AsUser.h"
#include "RunCommand.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(LCOptions, TypedReadsFollowTheStoredText)
{
    TempDir dir;
    LCOptions o(dir.path());
    struct Case { const char* text; bool asBool; int asInt; };
    const Case cases[] = {
        {"true", true, 0},       {"True", false, 0},     {"1", false, 1},
        {"yes", false, 0},       {"", false, 0},         {"12abc", false, 12},
        {"abc", false, 0},       {" 42", false, 42},     {"-7", false, -7},
        {"+8", false, 8},        {"99999999999", false, 2147483647},
        {"-99999999999999999999999", false, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        o.setString("k", c.text);
        EXPECT_EQ(o.getBool("k"), c.asBool);
        EXPECT_EQ(o.getInt("k"), c.asInt);
    }
    o.setInt("k", -5);
    EXPECT_EQ(o.getString("k"), "-5");
    o.setInt("k", 0);
    EXPECT_EQ(o.getString("k"), "0");

    EXPECT_EQ(o.getString("never"), "");
    EXPECT_FALSE(o.getBool("never"));
    EXPECT_EQ(o.getInt("never"), 0);
    EXPECT_FALSE(o.has("never"));
}

TEST(LCOptions, CurrentDirIsTheFolderWithSlash)
{
    TempDir dir;
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    LCOptions o(dir.path(), true);
    char now[4096];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), dir.path());
    EXPECT_EQ(o.getString("current_dir"), dir.path() + "/");
    ASSERT_EQ(chdir(before), 0);
}

TEST(LCOptions, NoFileGivesDefaultsAndFirstSaveWritesEverySection)
{
    TempDir dir;
    LCOptions o(dir.path());
    o.loadOptions();
    EXPECT_TRUE(o.getBool("tray_icon"));
    EXPECT_FALSE(o.getBool("auto_start"));
    EXPECT_EQ(o.getInt("max_probe_num"), 100);
    EXPECT_EQ(o.getString("win_state"), "maximized");
    EXPECT_EQ(o.getInt("jabber_port"), 5222);
    EXPECT_EQ(o.getString("log_monitor_format"), "[%TIME_STAMP%] %MONITOR_NAME% [%IP_ADDRESS%:%PORT%]: %RESULT%");
    EXPECT_EQ(o.getString("log_archive_folder"), dir.path() + "/archive/");
    EXPECT_EQ(o.getInt("lstMonitors"), 12);
    EXPECT_EQ(o.getInt("lstMonitors12"), 100);
    EXPECT_FALSE(o.has("lstMonitors13"));
    EXPECT_EQ(o.getInt("splMain"), 200);

    ASSERT_EQ(o.saveOptions(), 0);
    platform::IniDocument ini;
    ASSERT_TRUE(ini.load(o.fileName()));
    const std::vector<std::string> want = {"general", "map", "mail", "jabber", "logging", "scan", "columns"};
    EXPECT_EQ(ini.sections(), want);
    EXPECT_EQ(ini.readString("general", "tray_icon", "?"), "1");
    EXPECT_EQ(ini.readString("general", "auto_start", "?"), "0");
    EXPECT_FALSE(ini.hasKey("general", "current_dir"));
    EXPECT_FALSE(ini.hasKey("general", "is_service"));

    struct stat st;
    ASSERT_EQ(stat(o.fileName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LCOptions, FileValuesReadAsTheirTypeOrDefault)
{
    TempDir dir;
    dir.write("config.ini",
              "[general]\r\n"
              "tray_icon=0\r\n"
              "min_tray=7\r\n"
              "welcome=true\r\n"
              "width=\r\n"
              "height=12px\r\n"
              "win_state=\r\n"
              "[logging]\r\n"
              "monitor_format=\r\n"
              "[mail]\r\n"
              "body=line one!@!$line two!$typed !x\r\n");
    LCOptions o(dir.path());
    o.loadOptions();
    EXPECT_FALSE(o.getBool("tray_icon"));
    EXPECT_TRUE(o.getBool("min_tray"));
    EXPECT_TRUE(o.getBool("welcome"));   // the word is not an integer: default
    EXPECT_EQ(o.getInt("width"), 800);   // empty: default
    EXPECT_EQ(o.getInt("height"), 600);  // not an integer: default
    EXPECT_EQ(o.getString("win_state"), "");
    EXPECT_EQ(o.getString("log_monitor_format"), "[%TIME_STAMP%] %MONITOR_NAME% [%IP_ADDRESS%:%PORT%]: %RESULT%");
    EXPECT_EQ(o.getString("mail_body"), "line one\r\nline two\ntyped !x");
}

// A number or yes/no option the file holds as neither ("abc", "yes
// please") read as its default without a word, and the next save wrote the
// default over it. Now the run uses the default, the load says which key
// holds what, and a save keeps the file's text until the option is set.
TEST(LCOptions, AValueThatReadsAsNoneIsSaidAndKeptUntilSet)
{
    TempDir dir;
    const std::string longWord(5000, 'w');
    dir.write("config.ini",
              "[general]\n"
              "max_probe_num=abc\n"
              "check_updates=yes please\n"
              "welcome=False\n"
              "width=640\n"
              "[mail]\n"
              "port=" + longWord + "\n"
              "[map]\n"
              "grid=1\n");
    LCOptions o(dir.path());
    testing::internal::CaptureStderr();
    o.loadOptions();
    const std::string said = testing::internal::GetCapturedStderr();
    // The run goes on with the defaults.
    EXPECT_EQ(o.getInt("max_probe_num"), 100);
    EXPECT_TRUE(o.getBool("check_updates"));
    EXPECT_EQ(o.getInt("mail_port"), 25);
    // Values that read as their type are theirs ("False" a spelling of no).
    EXPECT_FALSE(o.getBool("welcome"));
    EXPECT_EQ(o.getInt("width"), 640);
    EXPECT_TRUE(o.getBool("map_grid"));
    EXPECT_EQ(o.unreadValue("max_probe_num"), std::optional<std::string>("abc"));
    EXPECT_EQ(o.unreadValue("check_updates"), std::optional<std::string>("yes please"));
    EXPECT_EQ(o.unreadValue("mail_port"), std::optional<std::string>(longWord));
    EXPECT_EQ(o.unreadValue("welcome"), std::nullopt);
    EXPECT_EQ(o.unreadValue("width"), std::nullopt);
    // Said once each, naming key and value (a long one cut short).
    const std::string notice = o.unreadValuesNotice();
    for (const std::string& part :
         {std::string("holds \"abc\" for max_probe_num [general], which is not a whole number: the default 100 is used"),
          std::string("holds \"yes please\" for check_updates [general], which is neither yes (1) nor no (0): the "
                      "default 1 is used"),
          std::string("holds \"") + std::string(80, 'w') + "\xE2\x80\xA6\" for port [mail]"}) {
        EXPECT_NE(notice.find(part), std::string::npos) << notice;
        const std::size_t first = said.find(part);
        EXPECT_NE(first, std::string::npos) << said;
        EXPECT_EQ(said.find(part, first + 1), std::string::npos) << said;
    }
    EXPECT_EQ(notice.find(std::string(81, 'w')), std::string::npos);
    // A second, quiet read says nothing and knows the same.
    LCOptions again(dir.path());
    testing::internal::CaptureStderr();
    again.loadOptions(true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(again.unreadValue("max_probe_num"), std::optional<std::string>("abc"));

    // A save (the program's exit) keeps the file's texts.
    o.setInt("width", 700);
    ASSERT_EQ(o.saveOptions(), 0);
    platform::IniDocument ini;
    ASSERT_TRUE(ini.load(o.fileName()));
    EXPECT_EQ(ini.readString("general", "max_probe_num", ""), "abc");
    EXPECT_EQ(ini.readString("general", "check_updates", ""), "yes please");
    EXPECT_EQ(ini.readString("mail", "port", ""), longWord);
    EXPECT_EQ(ini.readString("general", "width", ""), "700");
    // Set, an option is the value given, and the file takes it.
    o.setInt("max_probe_num", 100);
    o.setBool("check_updates", false);
    EXPECT_EQ(o.unreadValue("max_probe_num"), std::nullopt);
    ASSERT_EQ(o.saveOptions(), 0);
    ASSERT_TRUE(ini.load(o.fileName()));
    EXPECT_EQ(ini.readString("general", "max_probe_num", ""), "100");
    EXPECT_EQ(ini.readString("general", "check_updates", ""), "0");
    EXPECT_EQ(ini.readString("mail", "port", ""), longWord);
}

TEST(LCOptions, AFileWithAByteOrderMarkKeepsItsFirstSection)
{
    TempDir dir;
    dir.write("config.ini", "\xEF\xBB\xBF[general]\r\nwidth=640\r\n[logging]\r\nlimit=77\r\n");
    LCOptions o(dir.path());
    o.loadOptions();
    EXPECT_EQ(o.getInt("width"), 640);
    EXPECT_EQ(o.getInt("log_limit"), 77);
    o.saveOptions();
    LCOptions again(dir.path());
    again.loadOptions();
    EXPECT_EQ(again.getInt("width"), 640);
    EXPECT_EQ(dir.read("config.ini").rfind("\xEF\xBB\xBF[general]", 0), 0u);
}

TEST(LCOptions, SaveThenLoadGivesEveryValueBack)
{
    TempDir dir;
    LCOptions a(dir.path());
    a.loadOptions();
    a.setBool("auto_start", true);
    a.setInt("max_probe_num", 7);
    a.setString("last_opened", "/srv/projects/net.xml");
    a.setString("mail_body", "Hello\r\nworld ! kept\n");
    a.setString("mail_passwd", std::string("p\xC3\xA4ss\0word", 11));
    a.setString("jabber_passwd", std::string(kMaxStoredPassword, 'j'));
    a.setInt("ranges", 2);
    a.setString("start_1", "192.168.0.1");
    a.setString("end_2", "192.168.9.9");
    a.setBool("check_1", true);
    a.setBool("check_2", false);
    a.setInt("lstActionLog", 1);
    a.setInt("lstActionLog1", 321);
    ASSERT_EQ(a.saveOptions(), 0);

    const std::string file = dir.read("config.ini");
    EXPECT_EQ(file.find("p\xC3\xA4ss"), std::string::npos) << "password in clear";

    LCOptions b(dir.path());
    b.loadOptions();
    for (const char* key : {"auto_start", "max_probe_num", "last_opened", "mail_body", "mail_passwd",
                            "jabber_passwd", "ranges", "start_1", "end_2", "check_1", "check_2",
                            "lstActionLog", "lstActionLog1", "log_archive_folder", "columns"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(b.getString(key), a.getString(key));
    }
}

// A password the scrambler cannot take was written empty, and the next
// start had none. The file keeps what it held instead.
TEST(LCOptions, APasswordTooLongToStoreLeavesTheFilesOwn)
{
    TempDir dir;
    LCOptions a(dir.path());
    a.loadOptions();
    a.setString("mail_passwd", "mail secret");
    a.setString("jabber_passwd", "xmpp secret");
    ASSERT_EQ(a.saveOptions(), 0);
    a.setString("mail_passwd", std::string(kMaxStoredPassword + 1, 'm'));
    a.setString("jabber_passwd", std::string(kMaxStoredPassword + 1, 'j'));
    a.setInt("width", 701);
    ASSERT_EQ(a.saveOptions(), 0);

    LCOptions b(dir.path());
    b.loadOptions();
    EXPECT_EQ(b.getString("mail_passwd"), "mail secret");
    EXPECT_EQ(b.getString("jabber_passwd"), "xmpp secret");
    EXPECT_EQ(b.getInt("width"), 701) << "the rest is saved";
}

TEST(LCOptions, UnknownSectionsAndRangesBeyondTheCountSurvive)
{
    TempDir dir;
    dir.write("config.ini",
              "; written by hand\r\n"
              "[scan]\r\n"
              "ranges=2\r\n"
              "start_1=10.0.0.1\r\nend_1=10.0.0.9\r\ncheck_1=0\r\n"
              "start_2=10.0.1.1\r\nend_2=10.0.1.9\r\n"
              "start_3=10.0.2.1\r\nend_3=10.0.2.9\r\n"
              "[plugins]\r\n"
              "Foo=bar baz\r\n");
    LCOptions o(dir.path());
    o.loadOptions();
    EXPECT_EQ(o.getString("start_2"), "10.0.1.1");
    EXPECT_FALSE(o.getBool("check_1"));
    EXPECT_TRUE(o.getBool("check_2"));
    EXPECT_FALSE(o.has("start_3"));

    o.setInt("ranges", 1);
    ASSERT_EQ(o.saveOptions(), 0);
    platform::IniDocument ini;
    ini.load(o.fileName());
    EXPECT_EQ(ini.readString("plugins", "foo", ""), "bar baz");
    EXPECT_EQ(ini.readString("scan", "start_3", ""), "10.0.2.1");
    EXPECT_EQ(ini.readString("scan", "start_2", ""), "10.0.1.1");
    EXPECT_EQ(dir.read("config.ini").rfind("; written by hand\r\n", 0), 0u);
}

// A range's tick is a yes/no value like any other: "false" is no (it read
// as the default, yes), and a text that reads as neither is kept, said once
// for all the ticks, and written back until it is set.
TEST(LCOptions, ARangesTickIsReadAsEveryYesNoValue)
{
    TempDir dir;
    std::string config = "[scan]\nranges=6\ncheck_1=false\ncheck_2=TRUE\ncheck_3=maybe\ncheck_4=0\n"
                         "check_5=2x\ncheck_6=\n";
    dir.write("config.ini", config);
    LCOptions o(dir.path());
    testing::internal::CaptureStderr();
    o.loadOptions();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(o.getBool("check_1"));
    EXPECT_TRUE(o.getBool("check_2"));
    EXPECT_FALSE(o.getBool("check_4"));
    EXPECT_EQ(o.unreadValue("check_1"), std::nullopt);
    EXPECT_EQ(o.unreadValue("check_3"), std::optional<std::string>("maybe"));
    EXPECT_EQ(o.unreadValue("check_5"), std::optional<std::string>("2x"));
    EXPECT_EQ(o.unreadValue("check_6"), std::optional<std::string>(""));
    const std::string notice = o.unreadValuesNotice();
    const std::string first = "holds \"maybe\" for check_3 [scan], which is neither yes (1) nor no (0): the default 1 is "
                              "used until it is changed in the discovery wizard.";
    const std::string more = "2 more ticks of ranges [scan] read as neither yes (1) nor no (0).";
    for (const std::string& part : {first, more}) {
        EXPECT_NE(notice.find(part), std::string::npos) << notice;
        EXPECT_NE(said.find(part), std::string::npos) << said;
    }
    EXPECT_EQ(notice.find("check_5"), std::string::npos) << notice;

    // Saved, the file keeps the texts that read as neither; a tick set is
    // written as set.
    o.setBool("check_5", false);
    ASSERT_EQ(o.saveOptions(), 0);
    platform::IniDocument ini;
    ASSERT_TRUE(ini.load(o.fileName()));
    EXPECT_EQ(ini.readString("scan", "check_1", "?"), "0");
    EXPECT_EQ(ini.readString("scan", "check_2", "?"), "1");
    EXPECT_EQ(ini.readString("scan", "check_3", "?"), "maybe");
    EXPECT_EQ(ini.readString("scan", "check_5", "?"), "0");
    EXPECT_EQ(ini.readString("scan", "check_6", "?"), "");
}

TEST(LCOptions, HostileCountsAreClamped)
{
    TempDir dir;
    dir.write("config.ini",
              "[scan]\r\nranges=2000000000\r\n"
              "[columns]\r\nlstMonitors=99999999\r\nlstActionLog=-4\r\n");
    LCOptions o(dir.path());
    o.loadOptions();
    EXPECT_EQ(o.getInt("ranges"), LCOptions::kMaxRanges);
    EXPECT_EQ(o.getInt("lstMonitors"), LCOptions::kMaxColumns);
    EXPECT_EQ(o.getInt("lstActionLog"), 0);
    ASSERT_EQ(o.saveOptions(), 0);

    // Python's configparser, interpolation off, reads what we wrote.
    const CommandResult py = runCommand(
        "/usr/bin/python3 -c 'import configparser,sys; c=configparser.ConfigParser(interpolation=None); "
        "c.read(sys.argv[1]); print(c[\"general\"][\"tray_icon\"], c[\"scan\"][\"ranges\"], c[\"logging\"][\"monitor_format\"])' "
        + shellQuote(o.fileName()));
    ASSERT_EQ(py.status, 0) << py.output;
    EXPECT_EQ(py.output, "1 4096 [%TIME_STAMP%] %MONITOR_NAME% [%IP_ADDRESS%:%PORT%]: %RESULT%\n");
}

TEST(LCOptions, FailedSaveKeepsTheOldFile)
{
    TempDir dir;
    LCOptions o(dir.path());
    o.loadOptions();
    ASSERT_EQ(o.saveOptions(), 0);
    const std::string before = dir.read("config.ini");

    // A file-size limit makes the write fail half-way, as a full disk would
    // (and it works for root, unlike a read-only folder).
    signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    o.setString("language", "other");
    const int err = o.saveOptions();
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(err, EFBIG);
    EXPECT_EQ(dir.read("config.ini"), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "a temporary file was left";
}

TEST(LCOptions, ReadersOnManyThreadsWhileOneWrites)
{
    TempDir dir;
    LCOptions o(dir.path());
    o.loadOptions();
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    std::atomic<long> seen{0};
    std::atomic<int> reading{0};
    for (int i = 0; i < 8; ++i)
        readers.emplace_back([&] {
            bool first = true;
            while (!stop) {
                const std::string v = o.getString("language");
                // Never half a value: only the two texts the writer stores.
                if (v == "english" || v == "a much longer language name than english")
                    ++seen;
                o.getInt("max_probe_num");
                o.getBool("tray_icon");
                if (first) {
                    first = false;
                    ++reading;
                }
            }
        });
    // On a busy machine an optimised writer could be done before a reader
    // ran at all: the writes start once every reader reads, and the readers
    // go on until they have seen a written value.
    while (reading.load() < 8)
        std::this_thread::yield();
    for (int i = 0; i < 5000; ++i) {
        o.setString("language", i % 2 ? "english" : "a much longer language name than english");
        o.setInt("max_probe_num", i);
        o.setString("key" + std::to_string(i % 100), "v");
    }
    for (int waited = 0; seen.load() == 0 && waited < 10000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_GT(seen.load(), 0);
    EXPECT_EQ(o.getInt("max_probe_num"), 4999);
}

TEST(LCOptions, EscapingTable)
{
    struct Case { std::string text, escaped; };
    const Case cases[] = {
        {"a\r\nb", "a!@!$b"},
        {"!", "!"},
        {"!!", "!!"},
        {"", ""},
        {"\n\n", "!$!$"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LCOptions::escapeMultiline(c.text), c.escaped);
        EXPECT_EQ(LCOptions::unescapeMultiline(c.escaped), c.text);
    }
    EXPECT_EQ(LCOptions::unescapeMultiline("a!$b!x!"), "a\nb!x!");
    EXPECT_EQ(LCOptions::unescapeMultiline("!!$"), "!\n");
}


// One desktop run as root in the service user's folder left "config.ini"
// root's and 0600: the service then read nothing, ran on defaults and wrote
// them back at its stop. Root's save keeps the file the user's, and the
// user reads every option back.
TEST(LCOptions, ARunAsRootLeavesTheServiceUsersOptionsReadable)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    ASSERT_EQ(::chown(dir.path().c_str(), kNobodyUid, kNogroupGid), 0);
    ASSERT_EQ(asNobody([&] {
                  LCOptions service(dir.path());
                  service.loadOptions();
                  service.setString("mail_smtp", "mail.corp.example");
                  return std::to_string(service.saveOptions());
              }),
              "0");
    const std::string file = dir.file("config.ini");
    const struct stat before = fileStat(file);

    LCOptions desktop(dir.path());
    ASSERT_TRUE(desktop.loadOptions());
    desktop.setString("language", "deutsch");
    ASSERT_EQ(desktop.saveOptions(), 0) << desktop.saveFailure();
    EXPECT_EQ(fileStat(file).st_uid, before.st_uid);
    EXPECT_EQ(fileStat(file).st_gid, before.st_gid);
    EXPECT_EQ(fileStat(file).st_mode & 07777, before.st_mode & 07777);

    EXPECT_EQ(asNobody([&] {
                  LCOptions service(dir.path());
                  const bool read = service.loadOptions();
                  return std::string(read ? "read" : "unread") + "|" + service.getString("mail_smtp") + "|" +
                         service.getString("language");
              }),
              "read|mail.corp.example|deutsch");
}

// A "config.ini" the program cannot read gave defaults without a word, and
// the next save wrote those defaults over it. Now the load says so, and no
// save replaces the file, also after it has become readable.
TEST(LCOptions, AnOptionsFileThatCannotBeReadIsToldAndNeverOverwritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    ASSERT_EQ(::chown(dir.path().c_str(), kNobodyUid, kNogroupGid), 0);
    const std::string kept = "[mail]\nsmtp=mail.corp.example\n";
    dir.write("config.ini", kept);
    const std::string file = dir.file("config.ini");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);  // root's

    const std::string said = asNobody([&] {
        LCOptions service(dir.path());
        const bool read = service.loadOptions();
        const int first = service.saveOptions();
        // Readable again: the options in memory are still the defaults.
        ::chmod(file.c_str(), 0644);
        const int second = service.saveOptions();
        const std::string failure = service.saveFailure();
        return std::string(read ? "read" : "unread") + "|" + service.unreadFile() + "|" + std::to_string(first) + "|" +
               std::to_string(second) + "|" + failure;
    });
    EXPECT_EQ(said, "unread|The options file \"" + file +
                        "\" cannot be read (Permission denied): the program runs on the default options and leaves "
                        "the file as it is.|" + std::to_string(EACCES) + "|" + std::to_string(EACCES) +
                        "|The options are not written to \"" + file +
                        "\": the file could not be read at the start, and would lose what it holds.");
    EXPECT_EQ(dir.read("config.ini"), kept);
    EXPECT_EQ(fileStat(file).st_uid, 0u);
}
