/*
 * Tests the action dialog's rules as tables of cases. Each rule takes a lambda that stands in for
 * the dialog, answering a control's text or whether a name is taken. Kind 0, negative kinds and
 * kinds past the range are refused or fall back to defaults.
 */
#include "forms/ActionPropRules.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

TEST(ActionPropRules, OkNeedsANameAKindAndEveryTextOfTheKind)
{
    struct Case
    {
        const char* what;
        std::string name;
        int kind;
        std::map<std::string, std::string> texts;
        bool ok;
    };
    // A mail action needs both recipient and sender; a script needs edtESMain, so source alone
    // fails; text under another kind's control does not count.
    const Case cases[] = {
        {"no kind", "n", 0, {}, false},
        {"kind out of range", "n", 12, {}, false},
        {"negative kind", "n", -1, {}, false},
        {"no name", "", 1, {}, false},
        {"message box needs nothing more", "n", 1, {}, true},
        {"restart computer needs nothing more", "n", 9, {}, true},
        {"file line without file", "n", 2, {}, false},
        {"file line", "n", 2, {{"edtLFName", "f"}}, true},
        {"sound", "n", 4, {{"edtPSFile", "s"}}, true},
        {"program", "n", 5, {{"edtRAName", "p"}}, true},
        {"mail, recipient only", "n", 6, {{"edtRecipient", "r"}}, false},
        {"mail, sender only", "n", 6, {{"edtSender", "s"}}, false},
        {"mail, both", "n", 6, {{"edtRecipient", "r"}, {"edtSender", "s"}}, true},
        {"jabber", "n", 7, {{"edtJabberId", "j"}}, true},
        {"service", "n", 10, {{"cmbRSService", "cron"}}, true},
        {"script without main", "n", 11, {{"memESSource", "x"}}, false},
        {"script", "n", 11, {{"edtESMain", "Main()"}}, true},
        {"another kind's text does not count", "n", 2, {{"edtPSFile", "s"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Any control the case leaves out reads as an empty string, so a missing text and a blank
        // one count the same.
        const bool ok = ActionPropRules::okAllowed(c.name, c.kind, [&c](const char* control) {
            const auto it = c.texts.find(control);
            return it == c.texts.end() ? std::string() : it->second;
        });
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(ActionPropRules, DefaultNameTakesTheFirstFreeNumber)
{
    struct Case
    {
        std::set<std::string> taken;
        std::string expected;
    };
    // Numbering starts at 1 and takes the lowest gap: with only [2] taken the result is [1].
    // Because matching is exact, neither a lowercase name nor the bare name blocks [1].
    const Case cases[] = {
        {{}, "Play sound [1]"},
        {{"Play sound [1]", "Play sound [2]"}, "Play sound [3]"},
        {{"Play sound [2]"}, "Play sound [1]"},
        {{"play sound [1]", "Play sound"}, "Play sound [1]"},  // exact and case-sensitive
    };
    for (const Case& c : cases) {
        const auto taken = [&c](const std::string& n) { return c.taken.count(n) > 0; };
        EXPECT_EQ(ActionPropRules::defaultActionName("Play sound", taken), c.expected);
    }
}

TEST(ActionPropRules, HelpTopicsByPage)
{
    // The cases expect pages 1 to 11 to give actdesc with the page as anchor; page 0, -1 and 12
    // fall back to actions, anchor1.
    const std::pair<int, ActionPropRules::HelpTopic> cases[] = {
        {0, {"actions", "anchor1"}},  {1, {"actdesc", "anchor1"}}, {9, {"actdesc", "anchor9"}},
        {11, {"actdesc", "anchor11"}}, {12, {"actions", "anchor1"}}, {-1, {"actions", "anchor1"}},
    };
    for (const auto& [page, expected] : cases) {
        SCOPED_TRACE(page);
        const ActionPropRules::HelpTopic got = ActionPropRules::helpTopic(page);
        EXPECT_EQ(got.topic, expected.topic);
        EXPECT_EQ(got.anchor, expected.anchor);
    }
}

TEST(ActionPropRules, AlertTextKindsAndPictures)
{
    std::set<int> withAlert;
    // Runs one past each end of the range, so hasAlertText must also refuse -1, 0 and kKinds + 1.
    for (int kind = -1; kind <= ActionPropRules::kKinds + 1; ++kind)
        if (ActionPropRules::hasAlertText(kind))
            withAlert.insert(kind);
    EXPECT_EQ(withAlert, (std::set<int>{1, 2, 3, 6, 7, 8, 9}));
    // Toolbar image k + 1 and list image k show the same kind.
    for (int kind = 1; kind <= ActionPropRules::kKinds; ++kind)
        EXPECT_STREQ(ActionPropRules::kToolbarImages[kind + 1], ActionPropRules::kListImages[kind]) << kind;
}

TEST(ActionPropRules, ScriptTemplatesEndEveryLine)
{
    for (const ActionPropRules::ScriptTemplate& t :
         {ActionPropRules::kVBScriptTemplate, ActionPropRules::kJScriptTemplate}) {
        const std::string source = t.source;
        // Guards the substr below, since size() - 2 would wrap on a source shorter than two
        // characters.
        ASSERT_GE(source.size(), 2u);
        EXPECT_EQ(source.substr(source.size() - 2), "\r\n");
        // The main function is what the code defines.
        EXPECT_NE(source.find(std::string("function ") + t.main), std::string::npos);
    }
}
