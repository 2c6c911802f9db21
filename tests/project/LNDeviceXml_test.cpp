/*
 * Checks the Device element's XML form through two helpers. write saves a device under a throwaway
 * root R and cuts out just the Device element's text. read parses a text and loads its document
 * element into a device. Both use the same scrambler key, so a password that one scrambles the
 * other can unscramble. The tests pin the exact attribute order, leave out empty optional texts,
 * cover every way autoResolve may be written, and refuse a password too long to store.
 */
#include "common/Cryptography.h"
#include "common/LCError.h"
#include "common/LCXmlDocument.h"
#include "model/LNDevice.h"
#include "project/LNDeviceXml.h"

#include <gtest/gtest.h>

namespace {

// One key is shared by save, load and the expected encryptPassword value. The tests rely only on
// all three using the same key, never on what it holds.
const ScramblerKey kDeviceKey;

std::string write(const LNDevice& d)
{
    LCXmlDocument doc;
    LNDeviceXml::save(d, doc.createRoot("R"), kDeviceKey);
    const std::string text = doc.toString();
    const std::size_t from = text.find("<Device");
    // The slice runs from the first "<Device" up to, but not including, "</R>". It therefore keeps
    // the newline written after the element, which is why every expected text ends in "\n".
    return text.substr(from, text.find("</R>") - from);
}

void read(LNDevice& d, const std::string& xml)
{
    LCXmlDocument doc;
    doc.parse(xml);
    // Unlike write's output, the texts passed here are the Device element alone, so the document
    // element is the one loaded.
    LNDeviceXml::load(d, doc.root(), kDeviceKey);
}

} // namespace

TEST(LNDeviceXml, EmptyOptionalTextsAreLeftOutButTheAddressIsAlwaysWritten)
{
    LNDevice d(12, nullptr, "bare", "");
    // false is written as autoResolve="0". ipAddress is written even when empty, while hostname,
    // macAddress, descr, user and x_passwd are left out.
    EXPECT_EQ(write(d), "<Device id=\"12\" xpos=\"0\" ypos=\"0\" cnnCount=\"0\" devType=\"0\" name=\"bare\" autoResolve=\"0\" ipAddress=\"\" />\n");
}

TEST(LNDeviceXml, EveryFieldComesBackAndThePasswordIsStoredScrambled)
{
    LNDevice d(12, nullptr, "www", "127.0.0.1");
    d.setPosition(94, 4);
    d.setCnnCount(2);
    d.setDevType(5);
    d.setAutoResolve(true);
    d.setHostName("www.example.test");
    d.setMacAddress("00:11:22:33:44:55");
    d.setDescription("Front \"end\" & <back>");
    d.setUser("admin");
    d.setPassword("S3cret!");
    const std::string text = write(d);
    // The expected stored text comes from its own encryptPassword call with the same key. So save
    // must scramble the same clear text to the same bytes each time.
    const std::string stored = encryptPassword(kDeviceKey, "S3cret!");
    // true is written as -1. In descr the quote, the ampersand and the less-than sign are escaped,
    // while ">" stays as it is.
    EXPECT_EQ(text, "<Device id=\"12\" xpos=\"94\" ypos=\"4\" cnnCount=\"2\" devType=\"5\" name=\"www\" autoResolve=\"-1\" "
                    "hostname=\"www.example.test\" ipAddress=\"127.0.0.1\" macAddress=\"00:11:22:33:44:55\" "
                    "descr=\"Front &quot;end&quot; &amp; &lt;back>\" user=\"admin\" x_passwd=\"" + stored + "\" />\n");
    // The clear password must appear nowhere in the text, not just not in x_passwd.
    EXPECT_EQ(text.find("S3cret!"), std::string::npos);

    LNDevice back(12, nullptr, "", "");
    read(back, text);
    EXPECT_EQ(back.name(), "www");
    EXPECT_EQ(back.caption(), d.caption());
    EXPECT_EQ(back.xpos(), 94);
    EXPECT_EQ(back.ypos(), 4);
    EXPECT_EQ(back.cnnCount(), 2);
    EXPECT_EQ(back.devType(), 5);
    EXPECT_TRUE(back.autoResolve());
    EXPECT_EQ(back.hostName(), "www.example.test");
    EXPECT_EQ(back.ipAddress(), "127.0.0.1");
    EXPECT_EQ(back.macAddress(), "00:11:22:33:44:55");
    EXPECT_EQ(back.description(), "Front \"end\" & <back>");
    EXPECT_EQ(back.user(), "admin");
    EXPECT_EQ(back.password(), "S3cret!");
}

TEST(LNDeviceXml, AutoResolveInEveryFormAFileMayHold)
{
    struct Case { const char* text; bool value; };
    // -1, 1 and "true" in either letter case read as true. "yes", 0 and the empty text read as
    // false, the same rule LNXmlValue::readBool tests.
    const Case cases[] = {{"-1", true}, {"1", true}, {"true", true}, {"TRUE", true}, {"yes", false}, {"0", false}, {"", false}};
    for (const Case& c : cases) {
        LNDevice d(5, nullptr, "", "");
        read(d, std::string("<Device name='d' autoResolve='") + c.text + "'/>");
        EXPECT_EQ(d.autoResolve(), c.value) << c.text;
    }
}

TEST(LNDeviceXml, APasswordTooLongToStoreRefusesTheSave)
{
    LNDevice d(5, nullptr, "d", "");
    d.setPassword(std::string(kMaxStoredPassword + 1, 'p'));
    LCXmlDocument doc;
    EXPECT_THROW(LNDeviceXml::save(d, doc.createRoot("R"), kDeviceKey), LCError);
    // The length check runs before the Device element is appended, so a refused save leaves R
    // without children.
    EXPECT_FALSE(doc.root().firstChild()) << "nothing appended";
}
