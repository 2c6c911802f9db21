#include "common/LCError.h"
#include "common/LCXmlDocument.h"
#include "RunCommand.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

std::string parseError(const std::string& text)
{
    LCXmlDocument doc;
    try {
        doc.parse(text);
    } catch (const LCError& e) {
        EXPECT_FALSE(doc.root()) << "a refused text leaves an empty document";
        return e.message();
    }
    return {};
}

} // namespace

TEST(LCXmlDocument, RefusesWhatIsNotWellFormed)
{
    struct Case { const char* name; std::string text; const char* says; };
    const Case cases[] = {
        {"tags do not match", "<a><b></a>", "at byte"},
        {"no element", "", "No document element"},
        {"two document elements", "<a/><b/>", "more than one document element"},
        {"attribute twice", "<a><b x='1' y='2' x='3'/></a>", "attribute \"x\" given twice in element <b>"},
        {"stray byte", "<a v='\xff'/>", "not UTF-8"},
        {"overlong form", "<a>\xc0\xaf</a>", "not UTF-8"},
        {"surrogate", "<a>\xed\xa0\x80</a>", "not UTF-8"},
        {"cut sequence", "<a>\xe2\x82</a>", "not UTF-8"},
        {"beyond U+10FFFF", "<a>\xf4\x90\x80\x80</a>", "not UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(parseError(c.text).find(c.says), std::string::npos) << parseError(c.text);
    }
    EXPECT_EQ(parseError("<a b='\xe2\x82\xac \xf0\x9f\x98\x80'>\xc3\xbc</a>"), "") << "valid UTF-8 passes";
}

TEST(LCXmlDocument, ValuesComeBackExactlyAfterWritingAndReading)
{
    const std::string values[] = {
        "plain", "", "a\nb\rc\td", "quotes \" and ' and <tag> & more", "  blanks around  ", "   ", "]]>",
        "Ünïcödé 服务器 \xf0\x9f\x98\x80",
    };
    for (const std::string& v : values) {
        SCOPED_TRACE(v);
        LCXmlDocument doc;
        LCXmlElement root = doc.createRoot("Root");
        root.setAttribute("value", v);
        root.appendChild("text").setText(v);
        const std::string written = doc.toString();

        LCXmlDocument back;
        back.parse(written);
        EXPECT_EQ(back.root().attribute("value"), v);
        EXPECT_EQ(back.root().firstChild().text(), v);
        EXPECT_EQ(back.toString(), written) << "a second writing changes nothing";
    }
}

// XML 1.0 has no form at all for most control characters, not even a
// character reference: values holding them are written so that any XML
// reader takes the file and ours gives the value back, with the characters
// of the private-use area that stand in for them.
TEST(LCXmlDocument, ControlCharactersAndTheirStandInsComeBack)
{
    std::string everyControl;
    for (char c = 1; c < 0x20; ++c)
        everyControl += c;
    const std::string values[] = {
        "bell\x07", "\x1b[0m coloured", everyControl,
        "\xee\x80\x80", "\xee\x80\x81 looks like a stand-in", "\xee\x80\x80\xee\x80\x81\x01",
        "\xee\x80\x9f\x1f\xee\x80\xa0", "ends on a stand-in \xee\x80\x80",
    };
    LCXmlDocument doc;
    LCXmlElement root = doc.createRoot("Root");
    for (const std::string& v : values) {
        LCXmlElement e = root.appendChild("v");
        e.setAttribute("value", v);
        e.setText(v);
    }
    const std::string written = doc.toString();
    LCXmlDocument back;
    back.parse(written);
    LCXmlElement e = back.root().firstChild();
    for (const std::string& v : values) {
        SCOPED_TRACE(testing::PrintToString(v));
        ASSERT_TRUE(e);
        EXPECT_EQ(e.attribute("value"), v);
        EXPECT_EQ(e.attributes().front().second, v);
        EXPECT_EQ(e.text(), v);
        e = e.nextSibling();
    }

    TempDir dir;
    ASSERT_EQ(doc.saveFile(dir.file("controls.xml"), 0600), 0);
    const CommandResult lint = runCommand("xmllint --noout " + shellQuote(dir.file("controls.xml")) + " 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.output;
}

TEST(LCXmlDocument, WritesADeclarationWithItsEncodingAndPassesXmllint)
{
    LCXmlDocument doc;
    LCXmlElement root = doc.createRoot("NetProject");
    root.setAttribute("version", "3");
    root.appendChild("Empty").setText("");
    root.appendChild("Line").setAttribute("v", "two\nlines & <more>");
    const std::string text = doc.toString();
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NetProject version=\"3\">\n", 0), 0u) << text;
    EXPECT_NE(text.find("<Empty />"), std::string::npos) << "no text, no content: read back as empty either way";

    TempDir dir;
    ASSERT_EQ(doc.saveFile(dir.file("a.xml"), 0600), 0);
    EXPECT_EQ(dir.read("a.xml"), text);
    struct stat st {};
    ASSERT_EQ(stat(dir.file("a.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const CommandResult lint = runCommand("xmllint --noout " + shellQuote(dir.file("a.xml")) + " 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.output;
}

TEST(LCXmlDocument, ElementsWalkInDocumentOrderPassingOverTextAndComments)
{
    LCXmlDocument doc;
    doc.parse("<r a='1' b='2' c=''>x<!-- note --><one/>y<two k='v'>in<![CDATA[<side>]]>out</two><three/></r>");
    const LCXmlElement r = doc.root();
    std::vector<std::string> names;
    for (const LCXmlElement& c : r.children())
        names.push_back(c.name());
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(r.attributes(), (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "2"}, {"c", ""}}));
    EXPECT_TRUE(r.hasAttribute("c"));
    EXPECT_FALSE(r.hasAttribute("d"));
    const LCXmlElement two = r.firstChild().nextSibling();
    EXPECT_EQ(two.text(), "in<side>out");
    EXPECT_EQ(two.parent(), r);
    EXPECT_FALSE(r.parent()) << "the document is no element";
    EXPECT_FALSE(two.firstChild());

    const LCXmlElement none;
    EXPECT_EQ(none.name(), "");
    EXPECT_EQ(none.attribute("a"), "");
    EXPECT_FALSE(none.firstChild());
}

TEST(LCXmlElement, ValidNames)
{
    struct Case { const char* name; bool valid; };
    const Case cases[] = {
        {"message", true}, {"x_password", true}, {"_a", true}, {"a-b.c:d9", true}, {"Ünï", true},
        {"", false}, {"9lives", false}, {"-a", false}, {".a", false}, {"a b", false}, {"a<b", false}, {"a=b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LCXmlElement::isValidName(c.name), c.valid) << c.name;
}

namespace {

std::vector<std::string> childNames(const LCXmlElement& e)
{
    std::vector<std::string> names;
    for (const LCXmlElement& c : e.children())
        names.push_back(c.name() + (c.hasAttribute("n") ? c.attribute("n") : std::string()));
    return names;
}

} // namespace

TEST(LCXmlElement, ReplacesAnAttributeWhereItStands)
{
    LCXmlDocument doc;
    doc.parse("<r><e a='1' id='7' z='2'/></r>");
    LCXmlElement e = doc.root().firstChild();
    e.replaceAttribute("id", "58");
    e.replaceAttribute("new", "x");
    EXPECT_EQ(e.attributes(), (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"id", "58"}, {"z", "2"}, {"new", "x"}}));
    LCXmlElement().replaceAttribute("id", "1");
}

TEST(LCXmlElement, InsertsBeforeAChildOrLast)
{
    LCXmlDocument doc;
    doc.parse("<r><a n='1'/>text<a n='2'/></r>");
    LCXmlElement r = doc.root();
    const LCXmlElement second = r.firstChild().nextSibling();
    EXPECT_TRUE(r.insertChild("b", second));
    EXPECT_TRUE(r.insertChild("c", LCXmlElement()));
    EXPECT_EQ(childNames(r), (std::vector<std::string>{"a1", "b", "a2", "c"}));
    EXPECT_FALSE(second.parent().firstChild().insertChild("x", second)) << "before must be a child of the parent";
    EXPECT_NE(doc.toString().find("<a n=\"1\" />text<b />"), std::string::npos) << "b stands right before the element named, text left where it was\n" << doc.toString();
}

TEST(LCXmlElement, RemovesAChildWithEverythingBelow)
{
    LCXmlDocument doc;
    doc.parse("<r><g n='1'><d><m/></d></g><g n='2'/></r>");
    LCXmlElement r = doc.root();
    const LCXmlElement first = r.firstChild();
    EXPECT_FALSE(first.firstChild().removeChild(first)) << "not its child";
    EXPECT_TRUE(r.removeChild(first));
    EXPECT_EQ(childNames(r), (std::vector<std::string>{"g2"}));
    EXPECT_EQ(doc.toString(), "<?xml version=\"1.0\"?>\n<r>\n  <g n=\"2\" />\n</r>\n");
}

TEST(LCXmlElement, MovesWithinTheDocumentButNeverBelowItself)
{
    LCXmlDocument doc;
    doc.parse("<r><g n='1'><d n='a'><m/></d><d n='b'/></g><g n='2'/><c/></r>");
    LCXmlElement r = doc.root();
    LCXmlElement g1 = r.firstChild();
    LCXmlElement g2 = g1.nextSibling();
    const LCXmlElement c = g2.nextSibling();
    LCXmlElement da = g1.firstChild();

    EXPECT_TRUE(g2.moveChild(da, LCXmlElement()));
    EXPECT_EQ(childNames(g2), (std::vector<std::string>{"da"}));
    EXPECT_EQ(da.firstChild().name(), "m") << "the subtree moves along";
    EXPECT_TRUE(r.moveChild(g1, c)) << "before the last child";
    EXPECT_EQ(childNames(r), (std::vector<std::string>{"g2", "g1", "c"}));

    EXPECT_FALSE(da.moveChild(g2, LCXmlElement())) << "into its own subtree";
    EXPECT_FALSE(g2.moveChild(g2, LCXmlElement()));
    EXPECT_FALSE(r.moveChild(g1, g1));
    EXPECT_FALSE(r.moveChild(g1, da)) << "before is not a child of r";
    LCXmlDocument other;
    other.parse("<o/>");
    EXPECT_FALSE(other.root().moveChild(g1, LCXmlElement())) << "across documents";
    EXPECT_EQ(childNames(r), (std::vector<std::string>{"g2", "g1", "c"}));
    EXPECT_TRUE(g2.contains(da));
    EXPECT_FALSE(da.contains(g2));
}

TEST(LCXmlElement, CopiesDeepFromAnyDocument)
{
    LCXmlDocument source;
    source.parse("<r><m id='5' x_passwd='abc=='><Probe computer='\\\\h\\'/><Action name='A'><text>line &amp; more</text></Action></m></r>");
    LCXmlDocument target;
    target.parse("<r><d><last/></d></r>");
    LCXmlElement d = target.root().firstChild();
    const LCXmlElement copy = d.insertCopy(source.root().firstChild(), d.firstChild());
    ASSERT_TRUE(copy);
    EXPECT_EQ(d.firstChild(), copy);
    EXPECT_EQ(copy.attributes(), source.root().firstChild().attributes());
    EXPECT_EQ(copy.firstChild().attribute("computer"), "\\\\h\\");
    EXPECT_EQ(copy.firstChild().nextSibling().firstChild().text(), "line & more");
    LCXmlElement(copy).replaceAttribute("id", "9");
    EXPECT_EQ(source.root().firstChild().attribute("id"), "5") << "the copy stands alone";
    EXPECT_TRUE(d.insertCopy(copy, LCXmlElement())) << "within the same document, last";
    EXPECT_EQ(d.children().back().attribute("id"), "9");
    EXPECT_FALSE(d.insertCopy(LCXmlElement(), LCXmlElement()));
}

TEST(LCXmlElement, HandlesRoundTrip)
{
    LCXmlDocument doc;
    doc.parse("<r><a/></r>");
    const LCXmlElement a = doc.root().firstChild();
    EXPECT_EQ(LCXmlElement::fromHandle(a.handle()), a);
    EXPECT_FALSE(LCXmlElement::fromHandle(nullptr));
    EXPECT_TRUE(doc.root() < a || a < doc.root());
}

// "&#0;" cut a value short without a word, "A&#1;B&#0;C" came back as a file
// no XML reader takes, a document type was dropped and the entity reference
// "&b;" came back as the text "&amp;b;". What cannot be kept is refused,
// naming the place; what can is kept.
TEST(LCXmlDocument, ReferencesThatCannotBeKeptAreRefusedAndTheRestKept)
{
    struct Case { const char* name; std::string text; std::string says; };
    const Case cases[] = {
        {"zero in an attribute", "<a><b v='x&#0;y'/></a>",
         "the character reference &#0;, which names no character XML allows, in attribute \"v\" in element <b>"},
        {"zero in hex", "<a>x&#x0;y</a>", "the character reference &#x0;, which names no character XML allows, in element <a>"},
        {"a control and a zero", "<a>A&#1;B&#0;C</a>", "the control character U+0001, which XML does not allow, in element <a>"},
        {"a raw control", "<a><b v='\x02'/></a>",
         "the control character U+0002, which XML does not allow, in attribute \"v\" in element <b>"},
        {"an entity of the document type", "<!DOCTYPE a [<!ENTITY b 'bee'>]><a>x &b; y</a>",
         "the entity reference &b;, which this program cannot expand, in element <a>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseError(c.text), c.says);
        LCXmlDocument doc;
        EXPECT_THROW(doc.parse(c.text, LCXmlDocument::Keep::Everything), LCError);
    }

    const std::string kept = "<!DOCTYPE NetProject [<!ELEMENT NetProject ANY>]>\n"
                             "<NetProject v=\"&#x41;&#9;&amp;&lt;&quot;\">&#65; &#x1F600; a &amp; b<!-- &c; --></NetProject>";
    LCXmlDocument doc;
    doc.parse(kept, LCXmlDocument::Keep::Everything);
    EXPECT_EQ(doc.root().attribute("v"), "A\t&<\"");
    EXPECT_EQ(doc.root().text(), "A \xf0\x9f\x98\x80 a & b");
    const std::string written = doc.toString();
    EXPECT_NE(written.find("<!DOCTYPE NetProject [<!ELEMENT NetProject ANY>]>"), std::string::npos) << written;
    TempDir dir;
    dir.write("kept.xml", written);
    const CommandResult lint = runCommand("xmllint --noout " + shellQuote(dir.file("kept.xml")) + " 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.output;
    LCXmlDocument back;
    back.parse(written, LCXmlDocument::Keep::Everything);
    EXPECT_EQ(back.toString(), written);
}

// Two blanks per level made a file of 10,000 nested levels (some 500 KB)
// a 200 MB text: the written size grows with the elements, not with the
// square of their depth, and shallow levels read as before.
TEST(LCXmlDocument, DeepNestingIsWrittenInSpaceLinearInTheElements)
{
    for (const int depth : {10000, 20000}) {
        SCOPED_TRACE(depth);
        LCXmlDocument doc;
        LCXmlElement e = doc.createRoot("NetProject");
        for (int i = 0; i < depth; ++i) {
            e = e.appendChild("Group");
            e.setAttribute("id", std::to_string(i));
        }
        const std::string text = doc.toString();
        // "<Group id="12345">" and "</Group>" with their line ends: some 30
        // bytes a level, and at most 64 blanks of indentation per line.
        EXPECT_LT(text.size(), static_cast<std::size_t>(depth) * (30 + 2 * 64)) << "bytes: " << text.size();
        EXPECT_NE(text.find("\n  <Group id=\"0\">\n    <Group id=\"1\">\n"), std::string::npos);
        EXPECT_EQ(text.find(std::string(65, ' ')), std::string::npos) << "no line is indented further than 32 levels";
        LCXmlDocument back;
        back.parse(text);
        LCXmlElement bottom = back.root();
        int levels = 0;
        while (bottom.firstChild()) {
            bottom = bottom.firstChild();
            ++levels;
        }
        EXPECT_EQ(levels, depth);
        EXPECT_EQ(bottom.attribute("id"), std::to_string(depth - 1));
    }
}

// A deep monitor holds many elements below the indented levels, side by side
// and on several levels: each reads back with its own content, in its own
// place, not with a sibling's or a cousin's.
TEST(LCXmlDocument, EachDeepElementReadsBackWithItsOwnContent)
{
    LCXmlDocument doc;
    LCXmlElement e = doc.createRoot("NetProject");
    std::vector<std::string> ids;
    for (int level = 0; level < 40; ++level) {
        for (int k = 0; k < 3; ++k) {
            const std::string id = std::to_string(level) + "-" + std::to_string(k);
            LCXmlElement m = e.appendChild("Monitor");
            m.setAttribute("id", id);
            m.appendChild("Probe").setAttribute("of", id);
            ids.push_back(id);
        }
        e = e.appendChild("Group");
    }
    const std::string written = doc.toString();
    LCXmlDocument back;
    back.parse(written);
    std::vector<std::string> seen;
    LCXmlElement g = back.root();
    while (g) {
        LCXmlElement next;
        for (const LCXmlElement& c : g.children()) {
            if (c.name() == "Group") {
                next = c;
                continue;
            }
            ASSERT_EQ(c.name(), "Monitor");
            const std::vector<LCXmlElement> inner = c.children();
            ASSERT_EQ(inner.size(), 1u) << c.attribute("id");
            EXPECT_EQ(inner[0].attribute("of"), c.attribute("id"));
            seen.push_back(c.attribute("id"));
        }
        g = next;
    }
    EXPECT_EQ(seen, ids);
    EXPECT_EQ(back.toString(), written);
}

// Writing a document of N nested elements cost the square of N (13 s for
// 100,000 in a monitor): below the last indented level the elements go on
// their ancestor's line. What is written there reads back as it was, with
// escapes, text, comments and attributes, and writes again the same.
TEST(LCXmlDocument, ElementsBelowTheIndentedLevelsKeepEverything)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NetProject>";
    for (int i = 0; i < 40; ++i)
        xml += "<x n=\"" + std::to_string(i) + "\">";
    xml += "<!-- kept --><leaf a=\"&lt;&amp;&quot;\">1 &lt; 2 &amp; more</leaf><empty/>  ";
    for (int i = 0; i < 40; ++i)
        xml += "</x>";
    xml += "<after/></NetProject>";
    LCXmlDocument doc;
    doc.parse(xml, LCXmlDocument::Keep::Everything);
    const std::string written = doc.toString();
    EXPECT_NE(written.find("\n    <x n=\"1\">\n"), std::string::npos) << "shallow levels are indented as before";
    EXPECT_EQ(written.find(std::string(65, ' ')), std::string::npos);
    LCXmlDocument back;
    back.parse(written, LCXmlDocument::Keep::Everything);
    EXPECT_EQ(back.toString(), written);
    LCXmlElement e = back.root().firstChild();
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(e.attribute("n"), std::to_string(i));
        if (i < 39)
            e = e.firstChild();
    }
    const LCXmlElement leaf = e.firstChild();
    EXPECT_EQ(leaf.name(), "leaf");
    EXPECT_EQ(leaf.attribute("a"), "<&\"");
    EXPECT_EQ(leaf.text(), "1 < 2 & more");
    EXPECT_EQ(leaf.nextSibling().name(), "empty");
    EXPECT_EQ(back.root().firstChild().nextSibling().name(), "after");
    EXPECT_NE(written.find("<!-- kept -->"), std::string::npos);
}
