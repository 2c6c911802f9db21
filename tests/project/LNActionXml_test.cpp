#include "common/Cryptography.h"
#include "common/LCXmlDocument.h"
#include "model/LNAction.h"
#include "project/LNActionFactory.h"
#include "project/LNActionXml.h"
#include "model/LNMonitor.h"

#include <gtest/gtest.h>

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
        {"after not a number", "after='abc'", true, false, false, false, 0, "Action"},
        {"after with a sign", "after='-3'", true, false, false, false, 0, "Action"},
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
