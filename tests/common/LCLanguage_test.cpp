/*
 * Tests LCLanguage, which loads language files from the languages folder of the options directory
 * and serves message texts, falling back to built-in English. A load translates registered windows
 * in a fixed order, then runs two main-window call-backs, then stores the name in the options.
 * RecordingWindow stands in for a real window and journals every call it gets, so the order and
 * presence of calls can be compared. Further cases cover name checks, help pages, dialog defaults,
 * the shipped English file, and reads from threads during loads.
 */
#include "common/LCLanguage.h"

#include "common/LCLanguageFile.h"
#include "common/LCLanguageWindow.h"
#include "common/LCOptions.h"
#include "support/LanguageFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A window that writes down what the manager asks of it, with the caption
// it would show.
class RecordingWindow : public LCLanguageWindow
{
public:
    RecordingWindow(std::vector<std::string>& journal, std::string name) : journal_(journal), name_(std::move(name)) {}

    // The call is journalled before any throw, so a failing window still shows that it was
    // reached.
    void applyCaptions(const LCLanguageFile& file, const std::string& section) override
    {
        journal_.push_back(name_ + " " + section);
        if (failOnCaptions)
            throw std::runtime_error("window gone wrong");
        // An empty or missing Caption leaves the earlier caption, starting with "design".
        const std::string value = file.readString(section, "Caption");
        if (!value.empty())
            caption = value;
    }
    void applyHints(const LCLanguageFile&, const std::string& section) override
    {
        journal_.push_back(name_ + " " + section);
    }
    void applyDefaults(const LCDialogDefaults& defaults, const std::string& prefix) override
    {
        // Recording the monitor-name entry shows which table the prefix reaches: "MP" gives "New
        // Monitor", any prefix without such an entry gives empty text.
        journal_.push_back(name_ + " defaults " + prefix + " " + defaults.value(prefix + "edtMonitorName"));
    }

    std::string caption = "design";
    bool failOnCaptions = false;

private:
    // A reference to the test's vector, which must outlive the window.
    std::vector<std::string>& journal_;
    std::string name_;
};

std::string languageText(const std::string& charset, const std::string& messages,
                         const std::string& extra = std::string())
{
    // extra lands inside the Translation section, before Messages; all lines end in CRLF, as in
    // legacy files.
    return "[Translation]\r\nLanguage=Test\r\nName=test\r\nLangCharset=" + charset + "\r\n" + extra
         + "[Messages]\r\n" + messages;
}

class LanguageTest : public ::testing::Test
{
protected:
    // Members are built in declaration order: dir, then options on its path, then language on
    // options, so reordering the fields breaks construction.
    LanguageTest() : options(dir.path()), language(options) {}

    // writeLanguageFile stores the bytes as languages/<name>.ini under the temporary folder, where
    // loadLanguage looks for name.
    void write(const std::string& name, const std::string& bytes) { writeLanguageFile(dir, name, bytes); }

    TempDir dir;
    LCOptions options;
    LCLanguage language;
};

TEST_F(LanguageTest, StartsInEnglishWithTheBuiltInTexts)
{
    EXPECT_EQ(language.languageName(), "english");
    EXPECT_EQ(language.getText("MainMyNetworkPlace"), "My Network");
    EXPECT_FALSE(language.hasOwnText("MainMyNetworkPlace"));
    EXPECT_EQ(language.helpFileName(), "");
    // Its help is the English help, as its texts are.
    EXPECT_EQ(language.helpTopicFile("index"), dir.slashed() + "help/qplhelp-en/index.html");
}

// The same texts saved as UTF-8 with the mark and in the legacy code page of
// the file's charset read the same.
TEST_F(LanguageTest, MarkedUtf8AndLegacyCodePageGiveIdenticalTexts)
{
    struct Case { const char* charset; const char* codePage; const char* greeting; const char* farewell; };
    const Case cases[] = {
        {"RUSSIAN_CHARSET", "CP1251", "Привет, мир", "Сетевое окружение «Ёлка»"},
        {"EASTEUROPE_CHARSET", "CP1250", "Příliš žluťoučký kůň", "Zażółć gęślą jaźń"},
        {"ANSI_CHARSET", "CP1252", "Café Müller", "Señor €5 – «ok»"},
        {"NO_SUCH_CHARSET", "CP1252", "Straße", "naïve façade"},
        {"GREEK_CHARSET", "CP1253", "Καλημέρα", "Δίκτυο"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        const std::string text = languageText(c.charset, std::string("Greeting=") + c.greeting
                                                             + "\r\nFarewell=" + c.farewell + "\r\n");
        write("marked", withBom(text));
        write("legacy", encodeIn(text, c.codePage));

        language.loadLanguage("marked");
        const std::string markedGreeting = language.getText("Greeting");
        const std::string markedFarewell = language.getText("Farewell");
        language.loadLanguage("legacy");
        // The current name is the file name that was loaded, not the Name value inside the file,
        // which is "test" here.
        EXPECT_EQ(language.languageName(), "legacy");
        EXPECT_EQ(markedGreeting, c.greeting);
        EXPECT_EQ(markedFarewell, c.farewell);
        EXPECT_EQ(language.getText("Greeting"), markedGreeting);
        EXPECT_EQ(language.getText("Farewell"), markedFarewell);
    }
}

TEST_F(LanguageTest, MissingOrMisspelledKeyGivesTheBuiltInEnglishOrNothing)
{
    write("test", withBom(languageText("ANSI_CHARSET", "MainWordDay=T\r\nMainWordMinute=\r\nEmpty=\r\n")));
    language.loadLanguage("test");
    EXPECT_EQ(language.getText("MainWordDay"), "T");
    EXPECT_TRUE(language.hasOwnText("MainWordDay"));
    // Left out, or left empty: the English text.
    EXPECT_EQ(language.getText("MainWordHour"), "h");
    EXPECT_EQ(language.getText("MainWordMinute"), "m");
    EXPECT_FALSE(language.hasOwnText("MainWordMinute"));
    EXPECT_EQ(language.getText("MainWantToDelMonitor"), "Do you really want to delete the selected monitor?");
    // Keys the program does not know, also in another letter case, have none.
    EXPECT_EQ(language.getText("mainwordday"), "");
    EXPECT_EQ(language.getText("Empty"), "");
}

// Every message of the English file the program ships is built in, so a
// file that leaves any of them out still shows the English text.
TEST_F(LanguageTest, EveryShippedEnglishMessageIsBuiltIn)
{
    std::filesystem::create_directories(dir.file("languages"));
    std::filesystem::copy_file(std::string(ORV_SOURCE_DIR) + "/programfolder/languages/english.ini",
                               dir.file("languages/english.ini"));
    LCLanguageFile file(dir.file("languages/english.ini"));
    const std::vector<std::string> keys = file.readSection("Messages");
    // A lower bound so that an unreadable or truncated copy cannot pass with few or no keys.
    ASSERT_GT(keys.size(), 50u);
    // A file with no messages at all makes every answer come from the built-in English.
    write("none", withBom(languageText("ANSI_CHARSET", "")));
    language.loadLanguage("none");
    ASSERT_EQ(language.languageName(), "none");
    for (const std::string& key : keys)
        EXPECT_EQ(language.getText(key), file.readString("Messages", key)) << key;
}

// A switch to a language that lacks a message gives that message's English
// text, not the earlier language's.
TEST_F(LanguageTest, ASwitchToAFileWithoutAMessageGivesItsEnglishText)
{
    write("one", withBom(languageText("ANSI_CHARSET", "MainWordNever=nie\r\nMainWordGreen=grün\r\n")));
    write("two", withBom(languageText("ANSI_CHARSET", "MainWordGreen=vert\r\n")));
    language.loadLanguage("one");
    ASSERT_EQ(language.getText("MainWordNever"), "nie");
    language.loadLanguage("two");
    EXPECT_EQ(language.getText("MainWordGreen"), "vert");
    // After the switch, "nie" is gone and the key falls back to English rather than to language
    // one.
    EXPECT_EQ(language.getText("MainWordNever"), "never");
}

TEST_F(LanguageTest, RepeatedKeyKeepsItsFirstValue)
{
    write("test", withBom(languageText("ANSI_CHARSET", "Word=first\r\nWord=second\r\n")));
    language.loadLanguage("test");
    EXPECT_EQ(language.getText("Word"), "first");
}

TEST_F(LanguageTest, SecondLanguageReplacesAllMessages)
{
    write("one", withBom(languageText("ANSI_CHARSET", "OnlyInOne=1\r\nBoth=one\r\n")));
    write("two", withBom(languageText("ANSI_CHARSET", "Both=two\r\n")));
    language.loadLanguage("one");
    language.loadLanguage("two");
    EXPECT_EQ(language.getText("Both"), "two");
    // OnlyInOne has no built-in English, so once language two replaces the messages it has no
    // text.
    EXPECT_EQ(language.getText("OnlyInOne"), "");
}

TEST_F(LanguageTest, MissingLanguageFileLeavesEverythingUnchanged)
{
    std::vector<std::string> journal;
    RecordingWindow main(journal, "main");
    language.registerWindow("MainWindow", &main);
    int callbacks = 0;
    language.setMainWindowCallbacks([&] { ++callbacks; }, [&] { ++callbacks; });
    write("first", withBom(languageText("ANSI_CHARSET", "Word=first\r\n", "HelpFile=first.chm\r\n")
                           + "[MainWindow.Captions]\r\nCaption=First\r\n"));
    language.loadLanguage("first");
    // The first load's journal entries and call-backs are cleared, so any activity seen afterwards
    // comes from the failed load.
    journal.clear();
    callbacks = 0;
    // The option is set by hand so the check can show a failed load leaves it alone.
    options.setString("language", "first");

    language.loadLanguage("nosuch");

    EXPECT_EQ(language.languageName(), "first");
    EXPECT_EQ(language.getText("Word"), "first");
    EXPECT_EQ(language.helpFileName(), "first.chm");
    EXPECT_EQ(options.getString("language"), "first");
    EXPECT_EQ(main.caption, "First");
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(callbacks, 0);
}

// Names from "config.ini" or a file's "Name" must not reach files outside
// the languages folder, even when such a file exists.
TEST_F(LanguageTest, NameLeavingTheLanguagesFolderIsRefused)
{
    const std::string outside = withBom(languageText("ANSI_CHARSET", "Word=outside\r\n"));
    dir.write("evil.ini", outside);
    write("sub/evil", outside);
    // A name of ".." would form "languages/...ini", a file that really exists here, so only the
    // name check can refuse it.
    write("..", outside);  // "languages/...ini"
    dir.write("languages/evil", outside);  // what a name cut at its NUL would open
    options.setString("language", "english");
    // Empty, dot names, a parent path, a subfolder, an absolute path and a name with an embedded
    // NUL (6 characters long) are all tried.
    const std::string names[] = {"", ".", "..", "../evil", "sub/evil", dir.file("evil"), std::string("evil\0x", 6)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        language.loadLanguage(name);
        std::vector<std::string> journal;
        RecordingWindow window(journal, "w");
        // translateWindow applies the same name check, so a refused name journals nothing.
        language.translateWindow(name, window, "MainWindow");
        EXPECT_TRUE(journal.empty());
        EXPECT_EQ(language.getText("Word"), "");
        EXPECT_EQ(language.languageName(), "english");
        EXPECT_EQ(options.getString("language"), "english");
    }
    EXPECT_FALSE(LCLanguage::isUsableLanguageName(std::string("evil\0x", 6)));
    EXPECT_TRUE(LCLanguage::isUsableLanguageName("english"));
    // Letters, a hyphen and a dot inside the name are accepted.
    EXPECT_TRUE(LCLanguage::isUsableLanguageName("pt-BR.v2"));
}

TEST_F(LanguageTest, LoadTranslatesWindowsInProgramOrderThenCallsMainWindowBack)
{
    std::vector<std::string> journal;
    // options_ avoids clashing with the fixture's options member.
    RecordingWindow options_(journal, "options"), main(journal, "main"), wizard(journal, "wizard"),
        auth(journal, "auth"), later(journal, "later");
    // Registered in another order than the one a load keeps.
    language.registerWindow("OptionsWindow", &options_);
    language.registerWindow("ScanWizardWindow", &wizard);
    language.registerWindow("LaterWindow", &later);
    language.registerWindow("MainWindow", &main);
    language.registerWindow("WinAuthWindow", &auth);
    std::string seenByCallback;
    language.setMainWindowCallbacks(
        [&] {
            journal.push_back("refreshMonitorCounts");
            // Reading a text inside the call-back proves that the new messages are installed
            // before call-backs run.
            seenByCallback = language.getText("MainMyNetworkPlace");
        },
        [&] { journal.push_back("rebuildMonitorColumns"); });
    write("test", withBom(languageText("ANSI_CHARSET", "MainMyNetworkPlace=Network\r\n")));

    language.loadLanguage("test");

    const std::vector<std::string> expected = {
        "auth WinAuthWindow.Captions",     "auth WinAuthWindow.Hints",
        "main MainWindow.Captions",        "main MainWindow.Hints",
        "options OptionsWindow.Captions",  "options OptionsWindow.Hints",
        "later LaterWindow.Captions",      "later LaterWindow.Hints",
        "refreshMonitorCounts",            "rebuildMonitorColumns",
    };
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(seenByCallback, "Network");  // the messages are in before the call-back
    EXPECT_EQ(options.getString("language"), "test");
}

TEST_F(LanguageTest, UnregisteredWindowIsNoLongerTranslated)
{
    std::vector<std::string> journal;
    {
        RecordingWindow gone(journal, "gone");
        language.registerWindow("AboutWindow", &gone);
        language.unregisterWindow(&gone);
    }
    RecordingWindow first(journal, "first"), second(journal, "second");
    language.registerWindow("MainWindow", &first);
    // Registering a second window under the same name replaces the first.
    language.registerWindow("MainWindow", &second);  // replaces the first
    write("test", withBom(languageText("ANSI_CHARSET", "")));
    language.loadLanguage("test");
    const std::vector<std::string> expected = {"second MainWindow.Captions", "second MainWindow.Hints"};
    EXPECT_EQ(journal, expected);
}

// A failure half-way keeps what was applied, skips the rest, and still makes
// the language current.
TEST_F(LanguageTest, LoadFailingHalfWayStillSetsTheName)
{
    std::vector<std::string> journal;
    RecordingWindow auth(journal, "auth"), main(journal, "main");
    main.failOnCaptions = true;
    language.registerWindow("WinAuthWindow", &auth);
    language.registerWindow("MainWindow", &main);
    int callbacks = 0;
    language.setMainWindowCallbacks([&] { ++callbacks; }, [&] { ++callbacks; });
    write("test", withBom(languageText("ANSI_CHARSET", "Word=new\r\n")
                          + "[WinAuthWindow.Captions]\r\nCaption=Credentials\r\n"));

    language.loadLanguage("test");

    // WinAuthWindow comes before MainWindow, so its captions were applied before MainWindow threw.
    EXPECT_EQ(auth.caption, "Credentials");
    // The throw skips installing the messages and the call-backs, yet the name and option are
    // still set.
    EXPECT_EQ(language.getText("Word"), "");
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(language.languageName(), "test");
    EXPECT_EQ(options.getString("language"), "test");
}

TEST_F(LanguageTest, TranslateWindowTouchesOnlyThatWindowAndTheName)
{
    std::vector<std::string> journal;
    RecordingWindow main(journal, "main"), wizard(journal, "wizard");
    language.registerWindow("MainWindow", &main);
    write("test", withBom(languageText("ANSI_CHARSET", "Word=new\r\n", "HelpFile=test.chm\r\n")
                          + "[ScanWizardWindow.Captions]\r\nCaption=Discovery\r\n"));
    options.setString("language", "english");

    // The wizard is not registered; translateWindow translates it directly and loads neither
    // messages nor help file, and the name changes but the option does not.
    language.translateWindow("test", wizard, "ScanWizardWindow");

    const std::vector<std::string> expected = {"wizard ScanWizardWindow.Captions", "wizard ScanWizardWindow.Hints"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(wizard.caption, "Discovery");
    EXPECT_EQ(language.getText("Word"), "");
    EXPECT_EQ(language.helpFileName(), "");
    EXPECT_EQ(language.languageName(), "test");
    EXPECT_EQ(options.getString("language"), "english");
}

TEST_F(LanguageTest, CharsetFollowsTheFileLastOpened)
{
    std::vector<std::string> journal;
    RecordingWindow wizard(journal, "wizard");
    write("ru", withBom(languageText("RUSSIAN_CHARSET", "")));
    write("cz", withBom(languageText("EASTEUROPE_CHARSET", "")));
    language.loadLanguage("ru");
    EXPECT_EQ(language.charset(), 204);
    language.translateWindow("cz", wizard, "ScanWizardWindow");
    // translateWindow opens the file, so the charset follows it even though no load happened.
    EXPECT_EQ(language.charset(), 238);
}

TEST_F(LanguageTest, HelpTopicsOpenFromTheHelpFolderOfTheLanguage)
{
    struct Case { const char* name; const char* helpLine; const char* topic; const char* anchor; const char* page; };
    const Case cases[] = {
        {"named", "HelpFile=qplhelp-ru.chm\r\n", "monitors", "icmp", "help/qplhelp-ru/monitors.html"},
        {"absent", "", "index", "", "help/qplhelp-en/index.html"},
        {"empty", "HelpFile=\r\n", "index", "top", "help/qplhelp-en/index.html"},
        {"no extension", "HelpFile=manual\r\n", "start", "", "help/manual/start.html"},
        // Only the file's own name counts: the pages stay in the program's
        // help folder whatever folders the language file puts before it.
        {"parent folders", "HelpFile=..\\..\\..\\etc\\qplhelp-de.chm\r\n", "tree", "anchor2",
         "help/qplhelp-de/tree.html"},
        {"absolute path", "HelpFile=/usr/share/doc/orvanta/qplhelp-de.chm\r\n", "tree", "", "help/qplhelp-de/tree.html"},
        {"drive path", "HelpFile=C:\\Programme\\Orvanta\\qplhelp-de.chm\r\n", "tree", "", "help/qplhelp-de/tree.html"},
        {"folder of the program", "HelpFile=help\\qplhelp-de.chm\r\n", "tree", "", "help/qplhelp-de/tree.html"},
        {"extension alone", "HelpFile=.chm\r\n", "index", "", "help/qplhelp-en/index.html"},
        {"dots alone", "HelpFile=..\r\n", "index", "", "help/qplhelp-en/index.html"},
        {"folder alone", "HelpFile=help/\r\n", "index", "", "help/qplhelp-en/index.html"},
    };
    // Sentinels show whether the opener was called at all.
    std::string openedFile = "none", openedAnchor = "none";
    language.setHelpOpener([&](const std::string& file, const std::string& anchor) {
        openedFile = file;
        openedAnchor = anchor;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("test", withBom(languageText("ANSI_CHARSET", "", c.helpLine)));
        language.loadLanguage("test");
        language.showHelpTopic(c.topic, c.anchor);
        // Only the last name of HelpFile counts, without its extension:
        // "..\\..\\..\\etc\\qplhelp-de.chm" leaves qplhelp-de, giving help/qplhelp-de/tree.html;
        // an empty result falls back to qplhelp-en.
        EXPECT_EQ(openedFile, dir.slashed() + c.page);
        EXPECT_EQ(openedAnchor, c.anchor);
    }
}

// Without a file for the language the options name, the windows show the
// English texts: help opened nothing at all, where it now opens the
// English help too.
TEST_F(LanguageTest, HelpBeforeALanguageFileWasReadIsTheEnglishHelp)
{
    std::string opened = "none";
    language.setHelpOpener([&](const std::string& file, const std::string&) { opened = file; });
    language.showHelpTopic("index", "");
    EXPECT_EQ(opened, dir.slashed() + "help/qplhelp-en/index.html");
    opened = "none";
    // A failed load changes nothing, so help still opens from the English folder.
    language.loadLanguage("nosuch");
    language.showHelpTopic("tree", "anchor1");
    EXPECT_EQ(opened, dir.slashed() + "help/qplhelp-en/tree.html");
}

TEST_F(LanguageTest, ApplyDefaultsHandsTheWindowTheBuiltInTable)
{
    std::vector<std::string> journal;
    RecordingWindow dialog(journal, "monitor");
    language.applyDefaults(dialog, "MP");
    // DevicePropWindow has no edtMonitorName entry, so the journal line ends in an empty value.
    language.applyDefaults(dialog, "DevicePropWindow");
    const std::vector<std::string> expected = {"monitor defaults MP New Monitor", "monitor defaults DevicePropWindow "};
    EXPECT_EQ(journal, expected);
}

// The shipped English file: UTF-8 with the mark, offered in the language
// menu, and holding every message key the program asks for so far.
TEST_F(LanguageTest, ShippedEnglishFileHoldsTheProgramsKeys)
{
    std::string bytes;
    {
        std::ifstream in(std::string(ORV_SOURCE_DIR) + "/programfolder/languages/english.ini", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        bytes = s.str();
    }
    ASSERT_GE(bytes.size(), 3u);
    // The file must begin with the UTF-8 byte order mark.
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    // Copies the shipped bytes into the temporary languages folder so both LCLanguageFile and
    // loadLanguage can read them there.
    write("english", bytes);
    LCLanguageFile file(dir.file("languages/english.ini"));
    EXPECT_EQ(file.readString("Translation", "Name"), "english");
    EXPECT_FALSE(file.readString("Translation", "Language").empty());

    language.loadLanguage("english");
    std::vector<std::string> keys = {
        "MainMyNetworkPlace", "MainGreenMonitors", "MainRedMonitors", "MainBlackMonitors",
        "MainWordDay", "MainWordHour", "MainWordMinute", "MainWordSecond", "MainWordKb", "MainWordMb",
        "MainWantToSaveProject", "MainWantToSaveProjectExit", "ScanWizardResolveName",
        "ScanWizardResolveFinish", "ActionPropAlertMessage", "GroupPropEnterUniqueName",
        "NetProjectReplaceExistFile", "UpdateNoUpdates", "MonitorPropNoDeviceName",
    };
    for (int n = 2; n <= 12; ++n)
        keys.push_back("MainList" + std::to_string(n));
    for (const char* word : {"Monitor", "CheckingEvery", "Seconds", "TimeoutAfter", "StateChangedAt",
                             "Description", "Actions", "Green", "Red", "Black", "Never"})
        keys.push_back(std::string("MainWord") + word);
    for (const std::string& key : keys)
        EXPECT_FALSE(language.getText(key).empty()) << key;
    // The shipped file names its help file, unlike a file without HelpFile.
    EXPECT_EQ(language.helpFileName(), "qplhelp-en.chm");
}

// Worker threads ask for texts while the GUI thread switches languages: each
// answer is a whole text of one of the languages, never a torn one.
TEST_F(LanguageTest, GetTextOnThreadsWhileLanguagesLoad)
{
    write("en", withBom(languageText("ANSI_CHARSET", "ScanWizardResolveName=Resolving the name...\r\n")));
    write("ru", encodeIn(languageText("RUSSIAN_CHARSET", "ScanWizardResolveName=Определение имени...\r\n"),
                         "CP1251"));
    // The answers accepted from a worker; any other value counts as a torn or wrong read.
    const std::set<std::string> valid = {"", "Resolving the name...", "Определение имени..."};
    std::atomic<bool> loading{true};
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            // A do-while, so every worker asks at least once even if loading ends before it
            // starts.
            do {
                if (!valid.count(language.getText("ScanWizardResolveName")))
                    ++bad;
                (void)language.languageName();
            } while (loading.load());
        });
    for (int i = 0; i < 200; ++i)
        language.loadLanguage(i % 2 ? "ru" : "en");
    // Stops the workers, and joining them ensures every count is in before bad is read.
    loading = false;
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(language.getText("ScanWizardResolveName"), "Определение имени...");
}

} // namespace
