#include "common/Cryptography.h"
#include "common/LCXmlDocument.h"
#include "model/LNAction.h"
#include "project/LNActionFactory.h"
#include "project/LNActionXml.h"
#include "model/LNActionNumbers.h"
#include "model/LNMonitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace {

const ScramblerKey kActionKey;

struct Fixture
{
    LNMonitor monitor{3, nullptr, "M", MonitorIcmp, 60};

    LNAction* read(const std::string& xml, int type = 1)
    {
        LCXmlDocument doc;
        doc.parse(xml);
        LNAction* a = LNActionFactory::create(type, &monitor);
        const LCXmlElement e = doc.root().name() == "Monitor" ? doc.root().firstChild() : doc.root();
        LNActionXml::load(*a, e, kActionKey);
        monitor.addAction(a);
        return a;
    }

    std::string write(const LNAction& a)
    {
        LCXmlDocument doc;
        LNActionXml::save(a, doc.createRoot("Monitor"), kActionKey);
        return doc.toString();
    }
};

// An action of a kind whose work only counts that it ran: what the base
// does before the work is what is tried, and nothing acts on the machine.
class CountingAction final : public LNAction
{
public:
    CountingAction(LNMonitor* monitor, int type) : LNAction(monitor, type) {}
    std::atomic<int> runs{0};

protected:
    void execute() override
    {
        ++runs;
        setResult("ran");
    }
};

// One run through the action's own thread, with the result it left.
void runOnce(LNAction& action)
{
    action.fireWith(LNActionSource{});
    action.wait();
}

} // namespace

TEST(LNActionXml, DefaultsAndOlderNames)
{
    struct Case {
        const char* name;
        const char* attributes;
        bool enabled, green, red, black;
        int after;
        const char* actionName;
    };
    const Case cases[] = {
        {"nothing given", "", true, false, false, false, 1, "Action"},
        {"current names", "enabled='false' name='n' green='true' red='TRUE' black='1' after='4'", false, true, true, true, 4, "n"},
        {"older colour names", "whenGoesUp='true' whenGoesDown='-1'", true, true, true, false, 1, "Action"},
        {"current names win", "green='false' whenGoesUp='true' red='0' whenGoesDown='1'", true, false, false, false, 1, "Action"},
        // Kept as it stands (see below), counting as 1 meanwhile.
        {"after not a number", "after='abc'", true, false, false, false, 1, "Action"},
        {"after that is a negative number", "after='-3'", true, false, false, false, -3, "Action"},
        {"empty name", "name=''", true, false, false, false, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const LNAction* a = f.read(std::string("<Action type='1' ") + c.attributes + "/>");
        EXPECT_EQ(a->enabled(), c.enabled);
        EXPECT_EQ(a->green(), c.green);
        EXPECT_EQ(a->red(), c.red);
        EXPECT_EQ(a->black(), c.black);
        EXPECT_EQ(a->after(), c.after);
        EXPECT_EQ(a->name(), c.actionName);
        EXPECT_FALSE(a->repeatedly());
        EXPECT_FALSE(a->onstartup());
    }
}

TEST(LNActionXml, WritesTheSettingsInOrderThenSortedParameters)
{
    Fixture f;
    LNAction* a = LNActionFactory::create(ActionMsgEmail, &f.monitor);
    f.monitor.addAction(a);
    a->setName("Mail");
    a->setRed(true);
    a->setAfter(3);
    a->setOnstartup(true);
    a->setParam("to", "a@b.test");
    a->setParam("body", "two\nlines\r\nhere");
    a->setParam("empty", "");
    a->setParam("x_pass", "se\ncret");
    const std::string text = f.write(*a);
    const std::string start = "<Action enabled=\"true\" type=\"6\" name=\"Mail\" green=\"false\" red=\"true\" black=\"false\" "
                              "after=\"3\" repeatedly=\"0\" onstartup=\"1\">\n"
                              "    <body>two!$lines!@!$here</body>\n"
                              "    <empty />\n"
                              "    <to>a@b.test</to>\n"
                              "    <x_pass>";
    EXPECT_NE(text.find(start), std::string::npos) << text;

    LCXmlDocument doc;
    doc.parse(text);
    const LCXmlElement x = doc.root().firstChild().firstChild().nextSibling().nextSibling().nextSibling();
    ASSERT_EQ(x.name(), "x_pass");
    EXPECT_EQ(decryptPassword(kActionKey, x.text()), "se\ncret") << "a secret is scrambled as it stands";

    Fixture g;
    const LNAction* back = g.read(text, ActionMsgEmail);
    EXPECT_EQ(back->params(), a->params());
    EXPECT_EQ(back->after(), 3);
    EXPECT_TRUE(back->onstartup());
}

// The line-break marks were applied inside the scrambled value, so a
// password holding "!$" or "!@" came back with line breaks. A password
// field holds one line: files written so far hold the password as typed,
// and read it back so; other texts keep their marks.
TEST(LNActionXml, APasswordHoldingTheLineBreakMarksComesBackAsTyped)
{
    const std::string typed = "Adm!n!@2024!$x";
    Fixture f;
    LNAction* a = LNActionFactory::create(ActionRestartServ, &f.monitor);
    f.monitor.addAction(a);
    a->setParam("x_passwd", typed);
    a->setParam("message", "one\ntwo");
    const std::string text = f.write(*a);
    Fixture g;
    const LNAction* back = g.read(text, ActionRestartServ);
    EXPECT_EQ(LNAction::value(back->params(), "x_passwd"), typed);
    EXPECT_EQ(LNAction::value(back->params(), "message"), "one\ntwo");
    EXPECT_NE(text.find("<message>one!$two</message>"), std::string::npos) << "other texts keep their marks";

    // As an earlier version wrote it: the same scrambled text.
    Fixture h;
    const LNAction* old = h.read("<Action type='10' name='r'><x_passwd>" + encryptPassword(kActionKey, typed) +
                                     "</x_passwd><message>two!$lines</message></Action>",
                                 ActionRestartServ);
    EXPECT_EQ(LNAction::value(old->params(), "x_passwd"), typed);
    EXPECT_EQ(LNAction::value(old->params(), "message"), "two\nlines");
}

TEST(LNActionXml, AParameterWithoutAStorableNameIsLeftOut)
{
    Fixture f;
    LNAction* a = LNActionFactory::create(ActionAlertMsg, &f.monitor);
    f.monitor.addAction(a);
    a->setParam("message", "hi");
    a->setParam("bad name", "x");
    a->setParam("", "y");
    const std::string text = f.write(*a);
    LCXmlDocument doc;
    EXPECT_NO_THROW(doc.parse(text)) << text;
    EXPECT_EQ(doc.root().firstChild().children().size(), 1u);
}

// Every number an action kind reads was read by a reader of its own (its
// first digits, or 0 for anything but digits), so a stored "+16" ran as 16
// and "0x10" as 0. Every kind of the factory's table is walked: each number
// it reads stands under the one rule, a text the rule refuses fails the run
// with the reason before the work begins, and a number written as the
// dialog writes it is read as that number.
TEST(LNActionXml, EveryNumberAnActionKindReadsIsReadByTheRule)
{
    LNMonitor monitor{3, nullptr, "M", MonitorIcmp, 60};
    int kinds = 0;
    int numbered = 0;
    for (int type = 0; type < 256; ++type) {
        if (!LNActionFactory::knows(type))
            continue;
        ++kinds;
        SCOPED_TRACE("type " + std::to_string(type));
        const std::vector<std::string> keys = LNActionNumbers::keys(type);
        numbered += keys.empty() ? 0 : 1;
        for (const std::string& key : keys) {
            SCOPED_TRACE(key);
            for (const char* bad : {"0x10", "+16", " 16", "016", "1,6", "16 s"}) {
                SCOPED_TRACE(bad);
                const std::optional<LNActionNumbers::Fault> fault = LNActionNumbers::fault(type, {{key, bad}});
                ASSERT_TRUE(fault.has_value());
                EXPECT_EQ(fault->key, key);
                const std::string why = std::string(" \"") + bad + "\" is not a whole number.";
                EXPECT_TRUE(fault->text.size() > why.size() &&
                            fault->text.compare(fault->text.size() - why.size(), why.size(), why) == 0)
                    << fault->text;
                CountingAction action(&monitor, type);
                action.setParam(key, bad);
                runOnce(action);
                EXPECT_EQ(action.runs.load(), 0);
                EXPECT_TRUE(action.isError());
                EXPECT_EQ(action.result(), fault->text);
            }
            EXPECT_EQ(LNActionNumbers::fault(type, {{key, "16"}}), std::nullopt);
            EXPECT_EQ(LNActionNumbers::number({{key, "16"}}, key, 0), 16);
            EXPECT_EQ(LNActionNumbers::number({}, key, 7), 7);
            CountingAction action(&monitor, type);
            action.setParam(key, "16");
            runOnce(action);
            EXPECT_EQ(action.runs.load(), 1);
            EXPECT_FALSE(action.isError()) << action.result();
        }
    }
    EXPECT_GT(kinds, numbered);
    // The popup's, the restart's and the script's time; the event category.
    EXPECT_EQ(numbered, 4);
}

// A stored "after" was read as 0 for anything but digits and written back
// so ("+2" came back "0"). A text the rule does not read is kept as it
// stands and written back byte for byte, the action's every run fails with
// the reason, and a count set replaces it.
TEST(LNActionXml, AnAfterThatIsNoWrittenNumberIsKeptAsItStands)
{
    struct Case
    {
        const char* after;
        const char* fault;  // null: read
    };
    const Case cases[] = {
        {"+2", "The count of results in a row \"+2\" is not a whole number."},
        {"02", "The count of results in a row \"02\" is not a whole number."},
        {"", "The count of results in a row \"\" is not a whole number."},
        {"2 ", "The count of results in a row \"2 \" is not a whole number."},
        {"99999999999",
         "The count of results in a row \"99999999999\" is not a whole number from -2147483648 to 2147483647."},
        {"3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        LCXmlDocument file;
        LCXmlElement e = file.createRoot("Monitor").appendChild("Action");
        e.setAttribute("enabled", "true");
        e.setAttribute("type", "1");
        e.setAttribute("name", "A");
        e.setAttribute("green", "false");
        e.setAttribute("red", "true");
        e.setAttribute("black", "false");
        e.setAttribute("after", c.after);
        e.setAttribute("repeatedly", "0");
        e.setAttribute("onstartup", "0");
        const std::string text = file.toString();

        Fixture f;
        LNAction* a = f.read(text);
        EXPECT_EQ(f.write(*a), text);
        EXPECT_EQ(a->unreadAfter(), c.fault ? std::optional<std::string>(c.after) : std::nullopt);

        CountingAction counting(&f.monitor, ActionAlertMsg);
        LNActionXml::load(counting, file.root().firstChild(), kActionKey);
        runOnce(counting);
        EXPECT_EQ(counting.runs.load(), c.fault ? 0 : 1);
        EXPECT_EQ(counting.result(), c.fault ? c.fault : "ran");

        a->setAfter(5);
        LCXmlDocument back;
        back.parse(f.write(*a));
        EXPECT_EQ(back.root().firstChild().attribute("after"), "5");
    }
}
