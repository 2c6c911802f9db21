/*
 * Checks the Monitor element's XML form. read loads either the document element or, for write's
 * output, the first child of R, and it returns any kind text the loader does not know. write saves
 * a monitor under R, optionally with such an unknown kind. The tests cover kind names and numbers,
 * attribute order, older attribute names and defaults, and timing texts kept as they stand. They
 * also cover passwords stored scrambled under x_ names, control characters in values, and the
 * children after Probe being read as actions.
 */
#include "common/Cryptography.h"
#include "common/LCXmlDocument.h"
#include "model/LNAction.h"
#include "model/LNMonitor.h"
#include "project/LNMonitorXml.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

// One key is shared by save, load and the tests' own decryptPassword calls, so whatever one side
// scrambles the other can unscramble.
const ScramblerKey kMonitorKey;

std::unique_ptr<LNMonitor> newMonitor()
{
    // Every monitor here starts with id 9, kind MonitorNone and interval 0. Since load never sets
    // the id, every read monitor still reports 9. The "nothing given" case below expects kind -1
    // and interval 0, the values set here.
    return std::make_unique<LNMonitor>(9, nullptr, "", MonitorNone, 0);
}

// Reads the monitor element of the text: the document element, or its
// first child in a text that write() made.
std::optional<LNMonitorXml::UnknownKind> read(LNMonitor& m, const std::string& xml)
{
    LCXmlDocument doc;
    doc.parse(xml);
    const LCXmlElement e = doc.root().name() == "R" ? doc.root().firstChild() : doc.root();
    return LNMonitorXml::load(m, e, kMonitorKey);
}

std::string write(const LNMonitor& m, const LNMonitorXml::UnknownKind* unknown = nullptr)
{
    LCXmlDocument doc;
    LCXmlElement root = doc.createRoot("R");
    LNMonitorXml::save(m, root, kMonitorKey, unknown);
    return doc.toString();
}

// The caller passes in the document so that the returned element points into a document that
// outlives this call. Each call re-parses doc, which replaces its earlier content.
LCXmlElement written(LCXmlDocument& doc, const LNMonitor& m)
{
    doc.parse(write(m));
    return doc.root().firstChild();
}

} // namespace

TEST(LNMonitorXml, KindTextsFromTheFile)
{
    struct Case { const char* text; std::optional<int> kind; };
    // Kind names are matched exactly, in upper case and with no surrounding blanks. A numeric text
    // gives its own number, even one like 55 with no name, and the empty text gives kind 0.
    const Case cases[] = {
        {"7", 7}, {"IMAP", 7}, {"ICMP", 1}, {"FILECONTENT", 21}, {"100", 100}, {"55", 55}, {"", 0}, {"0", 0},
        {"TELNET", 8}, {"DISKSPACE", 19},
        // No kind: letter case counts, and -1 is "not chosen", not a kind a file gives.
        {"imap", std::nullopt}, {"Ping", std::nullopt}, {"-1", std::nullopt}, {" ICMP", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LNMonitorXml::kindFromText(c.text), c.kind) << '"' << c.text << '"';
}

TEST(LNMonitorXml, EveryKindReadsBackAsWritten)
{
    struct Case { int kind; int back; };
    // Each case is written, then read into a fresh monitor. Negative kinds and -1 survive as
    // numbers, while 9 and 14 come back as 0.
    const Case cases[] = {
        {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {10, 10}, {11, 11}, {12, 12}, {13, 13},
        {15, 15}, {16, 16}, {17, 17}, {18, 18}, {19, 19}, {20, 20}, {21, 21}, {100, 100}, {101, 101}, {102, 102},
        {55, 55}, {-5, -5}, {0, 0}, {-1, -1},
        // Unassigned kinds have the empty name, which is kind 0.
        {9, 0}, {14, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto m = newMonitor();
        m->setMonitorKind(c.kind);
        auto back = newMonitor();
        // A kind that write produced is never reported back as unknown, so the optional must be
        // empty.
        EXPECT_FALSE(read(*back, write(*m)));
        EXPECT_EQ(back->monitorKind(), c.back);
    }
    auto m = newMonitor();
    m->setMonitorKind(MonitorIcmp);
    LCXmlDocument doc;
    EXPECT_EQ(written(doc, *m).attribute("type"), "ICMP");
    m->setMonitorKind(MonitorNone);
    EXPECT_FALSE(written(doc, *m).hasAttribute("type")) << "not chosen: no type, which reads back as not chosen";
}

TEST(LNMonitorXml, WritesAttributesInOrderAndParametersSorted)
{
    auto m = newMonitor();
    m->setName("Web");
    m->setMonitorKind(MonitorHttp);
    m->setInterval(120);
    m->setTimeout(20);
    m->setRunState(RunPaused);
    m->setParam("request", "http://127.0.0.1/");
    m->setParam("content", "Welcome");
    m->setParam("user", "web");
    const std::string text = write(*m);
    // Monitor attributes come in the fixed order id, name, type, interval, timeout, state. Probe
    // parameters come sorted by name (content, request, user), whatever order they were set in.
    EXPECT_NE(text.find("<Monitor id=\"9\" name=\"Web\" type=\"HTTP\" interval=\"120\" timeout=\"20\" state=\"1\">\n"
                        "    <Probe content=\"Welcome\" request=\"http://127.0.0.1/\" user=\"web\" />"),
              std::string::npos)
        << text;

    auto back = newMonitor();
    read(*back, text);
    // RunPaused is written as state="1", and state 1 reads back as RunScheduled.
    EXPECT_EQ(back->runState(), RunScheduled) << "a paused monitor is stored as scheduled";
}

TEST(LNMonitorXml, OlderAttributeNamesAndDefaults)
{
    struct Case {
        const char* name;
        const char* attributes;
        int kind, interval, timeout, state;
    };
    // When a current name and an older one are both present, the current one wins. state defaults
    // to 0, and any value other than 0 reads as 1 (here 3). A missing timeout reads as 30, but an
    // explicit 0 reads as 0.
    const Case cases[] = {
        {"current names", "type='FTP' interval='90' timeout='15' state='1'", 4, 90, 15, 1},
        {"older names", "probeType='FTP' probeIntervalOK='90' probeTimeout='15' state='1'", 4, 90, 15, 1},
        {"new names win", "type='TCP' probeType='FTP' interval='5' probeIntervalOK='90' timeout='7' probeTimeout='15'", 2, 5, 7, 0},
        {"nothing given", "", -1, 0, 30, 0},
        {"time-out 0 is not written and reads 30", "timeout='0'", -1, 0, 0, 0},
        {"state other than 0 or 1", "state='3'", -1, 0, 30, 1},
        // Kept as they stand (see below), scheduled meanwhile at a new
        // monitor's interval and the timeout of a file that names none.
        {"numbers that are none", "interval='abc' timeout='x'", -1, 60, 30, 0},
        {"older names that are none", "probeIntervalOK='+90' probeTimeout='1e3'", -1, 60, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = newMonitor();
        read(*m, std::string("<Monitor id='3' name='M' ") + c.attributes + "><Probe/></Monitor>");
        EXPECT_EQ(m->monitorKind(), c.kind);
        EXPECT_EQ(m->interval(), c.interval);
        EXPECT_EQ(m->timeout(), c.timeout);
        EXPECT_EQ(m->runState(), c.state);
        EXPECT_EQ(m->name(), "M");
        EXPECT_EQ(m->id(), 9) << "the loader sets the id, not the reader";
    }
    // A timeout of 0 reads as 0 but is left out on save, so the saved text reads back with the
    // default of 30.
    auto m = newMonitor();
    read(*m, "<Monitor name='M' timeout='0'/>");
    auto back = newMonitor();
    read(*back, write(*m));
    EXPECT_EQ(back->timeout(), 30);
}

// An interval or a timeout the number rule does not read was shown as
// another value and written back changed ("1e3" came back "-1"). Such a
// text is kept as it stands, written back byte for byte by a save of
// anything else, and named by the monitor's every check; a value set
// replaces it.
TEST(LNMonitorXml, AnIntervalOrTimeoutThatIsNoWrittenNumberIsKeptAsItStands)
{
    struct Case
    {
        const char* interval;
        const char* timeout;
        const char* fault;  // null: both read
    };
    // A text fails when it has a plus sign, a leading zero, a space, a hex prefix or a separator,
    // or when it is empty. Digits outside the 32-bit range get the longer message that names the
    // range. When both fail, only the interval is named ("0x10" over "abc"). The fault quotes the
    // text raw, without escaping.
    const Case cases[] = {
        {"+060", "5", "The interval \"+060\" is not a whole number of seconds."},
        {"60", "1e3", "The timeout \"1e3\" is not a whole number of seconds."},
        {"060", "1", "The interval \"060\" is not a whole number of seconds."},
        {" 60", "60 ", "The interval \" 60\" is not a whole number of seconds."},
        {"", "", "The interval \"\" is not a whole number of seconds."},
        {"0x10", "abc", "The interval \"0x10\" is not a whole number of seconds."},
        {"1,000", "2", "The interval \"1,000\" is not a whole number of seconds."},
        {"a&b\"<c>", "2", "The interval \"a&b\"<c>\" is not a whole number of seconds."},
        {"99999999999", "2",
         "The interval \"99999999999\" is not a whole number of seconds from -2147483648 to 2147483647."},
        {"30", "-99999999999999999999",
         "The timeout \"-99999999999999999999\" is not a whole number of seconds from -2147483648 to 2147483647."},
        // Written numbers are read, and written back as numbers.
        {"60", "5", nullptr},
        {"-1", "-1", nullptr},
        {"0", "2147483647", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.interval) + " / " + c.timeout);
        LCXmlDocument file;
        LCXmlElement root = file.createRoot("R");
        // The element is built through the writer's own setAttribute, so even "a&b\"<c>" is
        // escaped exactly as a save would escape it. That lets the file text be compared byte for
        // byte with write's result.
        LCXmlElement e = root.appendChild("Monitor");
        e.setAttribute("id", "9");
        e.setAttribute("name", "M");
        e.setAttribute("type", "ICMP");
        e.setAttribute("interval", c.interval);
        e.setAttribute("timeout", c.timeout);
        e.setAttribute("state", "1");
        e.appendChild("Probe").setAttribute("retryCount", "2");
        const std::string text = file.toString();

        auto m = newMonitor();
        read(*m, text);
        // timingFault is empty exactly when both texts read as numbers, and otherwise it names the
        // first failing one.
        EXPECT_EQ(m->timingFault(), c.fault ? std::optional<std::string>(c.fault) : std::nullopt);
        if (!c.fault) {
            EXPECT_EQ(std::to_string(m->interval()) + " " + std::to_string(m->timeout()),
                      std::string(c.interval) + " " + c.timeout);
        }
        // A save of something else writes the file's bytes again.
        m->setDescription("");
        // Clearing the already empty description touches another field. The kept interval and
        // timeout texts must still come out unchanged, so the whole saved text equals the file's.
        EXPECT_EQ(write(*m), text);

        // A value set replaces the kept text.
        m->setInterval(120);
        m->setTimeout(7);
        EXPECT_EQ(m->timingFault(), std::nullopt);
        LCXmlDocument doc;
        const LCXmlElement saved = written(doc, *m);
        EXPECT_EQ(saved.attribute("interval"), "120");
        EXPECT_EQ(saved.attribute("timeout"), "7");
    }
}

TEST(LNMonitorXml, PasswordsOfTheTcpDialoguesAreStoredScrambledUnderXNames)
{
    auto m = newMonitor();
    m->setMonitorKind(MonitorMailRoundTrip);
    // Four TCP dialogue password names are stored as x_ plus the name. A parameter already named
    // x_token is scrambled under its own name, and plain stays in clear.
    m->setParam("usrPassword", "ftp-pass");
    m->setParam("password", "web pass");
    m->setParam("passwordSmtp", "smtp");
    m->setParam("passwordPop", "");
    m->setParam("x_token", "tok");
    m->setParam("plain", "clear");
    LCXmlDocument doc;
    const LCXmlElement probe = written(doc, *m).firstChild();
    for (const char* name : {"usrPassword", "password", "passwordSmtp", "passwordPop"})
        EXPECT_FALSE(probe.hasAttribute(name)) << name;
    EXPECT_EQ(decryptPassword(kMonitorKey, probe.attribute("x_usrPassword")), "ftp-pass");
    EXPECT_NE(probe.attribute("x_usrPassword"), "ftp-pass");
    EXPECT_EQ(decryptPassword(kMonitorKey, probe.attribute("x_password")), "web pass");
    EXPECT_EQ(decryptPassword(kMonitorKey, probe.attribute("x_passwordSmtp")), "smtp");
    // An empty password is still written under its x_ name. Only its presence is checked, since an
    // empty clear value may scramble to anything.
    EXPECT_TRUE(probe.hasAttribute("x_passwordPop"));
    EXPECT_EQ(decryptPassword(kMonitorKey, probe.attribute("x_token")), "tok");
    EXPECT_EQ(probe.attribute("plain"), "clear");

    auto back = newMonitor();
    read(*back, doc.toString());
    EXPECT_EQ(back->params(), m->params()) << "in memory every value is clear, under its own name";

    auto old = newMonitor();
    // An older file whose Probe holds usrPassword in clear loads it unchanged under that name.
    read(*old, "<Monitor name='old' type='FTP'><Probe usrPassword='plain-old'/></Monitor>");
    EXPECT_EQ(old->params(), (std::map<std::string, std::string>{{"usrPassword", "plain-old"}}));
}

// A parameter named like a password's stored name must not take the
// password's place in the file: both values come back.
TEST(LNMonitorXml, APasswordAndAParameterNamedLikeItsStoredNameBothComeBack)
{
    // These cases are x_password beside password, a chain of x_ prefixes, and an x_ name standing
    // alone. Saving must keep every value under its own attribute, with no two colliding.
    const std::map<std::string, std::string> cases[] = {
        {{"password", "web pass"}, {"x_password", "other"}},
        {{"usrPassword", "a"}, {"x_usrPassword", "b"}, {"x_x_usrPassword", "c"}},
        {{"x_passwordSmtp", "only the prefixed one"}},
    };
    for (const auto& params : cases) {
        SCOPED_TRACE(params.begin()->first);
        auto m = newMonitor();
        m->setMonitorKind(MonitorHttp);
        for (const auto& [name, value] : params)
            m->setParam(name, value);
        LCXmlDocument doc;
        const LCXmlElement probe = written(doc, *m).firstChild();
        for (const auto& [name, value] : probe.attributes()) {
            // Every name here is either one of the renamed passwords or already starts with x_, so
            // each attribute must carry the x_ prefix.
            EXPECT_EQ(name.rfind("x_", 0), 0u) << name << ": every one is stored scrambled";
            // A non-empty result shows that each attribute holds a scrambled form of one of the
            // non-empty values.
            EXPECT_NE(decryptPassword(kMonitorKey, value), "") << name;
        }
        auto back = newMonitor();
        read(*back, doc.toString());
        EXPECT_EQ(back->params(), params);
    }
}

TEST(LNMonitorXml, ParametersWithControlCharactersReadBack)
{
    auto m = newMonitor();
    m->setMonitorKind(MonitorTcp);
    m->setParam("send", std::string("HELO\x01\x02 there\x1b"));
    m->setParam("password", std::string("p\x07ss"));
    auto back = newMonitor();
    read(*back, write(*m));
    EXPECT_EQ(back->params(), m->params());
    // XML 1.0 forbids character references to most control characters. The round trip must still
    // give back bytes 0x01, 0x02, 0x1b and 0x07 without writing any "&#".
    EXPECT_EQ(write(*m).find("&#"), std::string::npos) << "no character reference XML 1.0 refuses";
}

TEST(LNMonitorXml, ActionsFollowTheParametersAndUnknownTypesAreSkipped)
{
    auto m = newMonitor();
    read(*m, "<Monitor name='M' type='ICMP'><Probe ttl='64'/>"
             "<Action type='1' name='a'/><Action type='12' name='b'/><Action name='no type'/>"
             "<Other type='11' name='c'/></Monitor>");
    std::vector<std::string> names;
    for (LNAction* a : m->actionList())
        names.push_back(a->name() + "/" + std::to_string(a->type()));
    // The Action with type 12 and the Action without a type are skipped. The element named Other
    // with type 11 is kept, because every child after Probe is read as an action.
    EXPECT_EQ(names, (std::vector<std::string>{"a/1", "c/11"})) << "any element after the parameters is an action";
    EXPECT_EQ(m->params(), (std::map<std::string, std::string>{{"ttl", "64"}}));
}

TEST(LNMonitorXml, AMonitorWithoutProbeKeepsItsActions)
{
    auto m = newMonitor();
    read(*m, "<Monitor name='M' type='ICMP'><Action type='2' name='first'/><Action type='3' name='second'/></Monitor>");
    // When there is no Probe, the first child is an Action: it is taken as an action, not as
    // parameters.
    EXPECT_EQ(m->actionCount(), 2);
    EXPECT_TRUE(m->params().empty());

    auto bare = newMonitor();
    read(*bare, "<Monitor name='M' type='ICMP'/>");
    EXPECT_EQ(bare->actionCount(), 0);
    LCXmlDocument doc;
    // Saving always writes a Probe, so a monitor loaded without one gets an empty Probe in the
    // saved text.
    EXPECT_EQ(written(doc, *bare).firstChild().name(), "Probe") << "written with its (empty) parameters";
}

TEST(LNMonitorXml, AnUnknownKindIsKeptUncheckedAndWrittenBack)
{
    auto m = newMonitor();
    // The loader returns the kind text and the file's state, while the monitor itself gets kind 0
    // and RunStopped. So it is neither checked as kind 0 nor scheduled.
    const auto unknown = read(*m, "<Monitor name='M' type='SNMP' interval='60' state='1'><Probe oid='1.3.6'/></Monitor>");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->text, "SNMP");
    EXPECT_EQ(unknown->state, 1);
    EXPECT_EQ(m->monitorKind(), 0) << "not assigned, never a file-content check";
    EXPECT_EQ(m->runState(), RunStopped) << "not handed to the engine as a scheduled monitor";
    EXPECT_NE(m->statusText().find("\"SNMP\""), std::string::npos) << m->statusText();

    LCXmlDocument doc;
    // Passing the UnknownKind back to save writes the file's type text and state 1 in place of
    // kind 0 and the stopped state. The Probe parameters come back too.
    doc.parse(write(*m, &*unknown));
    const LCXmlElement e = doc.root().firstChild();
    EXPECT_EQ(e.attribute("type"), "SNMP");
    EXPECT_EQ(e.attribute("state"), "1");
    EXPECT_EQ(e.firstChild().attribute("oid"), "1.3.6");

    m->setMonitorKind(MonitorTcp);
    doc.parse(write(*m, &*unknown));
    EXPECT_EQ(doc.root().firstChild().attribute("type"), "TCP") << "a kind chosen since replaces the file's text";
}
