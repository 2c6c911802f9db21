// When a reply of the line protocols is whole, and what its code is: the
// checks judge a reply only when the protocol says it has ended, and only
// by the number at its start.
#include "monitoring/LEProtocolText.h"
#include "model/LNMonitor.h"

#include <gtest/gtest.h>

// A reply of several lines ends only at a line that starts with the first line's code and has no
// hyphen after it; text lines in between are passed over, and a line with another code closes
// nothing.
TEST(LEProtocolText, CodedReplyEndsWithItsLastLine)
{
    struct Case { const char* name; const char* reply; bool complete; };
    const Case cases[] = {
        {"one line", "220 ready\r\n", true},
        {"half a line", "220 rea", false},
        {"bare LF", "220 ready\n", true},
        {"first of several lines", "250-mail.test\r\n250-SIZE 100\r\n", false},
        {"several lines to the last", "250-mail.test\r\n250-SIZE 100\r\n250 HELP\r\n", true},
        {"last line still arriving", "250-mail.test\r\n250 HE", false},
        {"FTP text lines in between", "220-Welcome\r\n 220 users online\r\nplease behave\r\n220 ready\r\n", true},
        {"a line of another code does not close", "220-Welcome\r\n230 no\r\n", false},
        {"code alone closes", "220-Welcome\r\n220\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LEProtocolText::codedReplyComplete(c.reply), c.complete);
    }
}

// Only a line holding a single dot ends the block, so a status line alone, even one that gives a
// length, leaves the reply open.
TEST(LEProtocolText, DataBlockEndsWithALoneDot)
{
    struct Case { const char* name; const char* reply; bool complete; };
    const Case cases[] = {
        {"status line only", "+OK 120 octets\r\n", false},
        {"headers without the end", "+OK\r\nSubject: a\r\n", false},
        {"ended", "+OK\r\nSubject: a\r\n\r\n.\r\n", true},
        {"empty block", "+OK\r\n.\r\n", true},
        {"a stuffed dot line is no end", "+OK\r\n..\r\n", false},
        {"a dot within a line is no end", "+OK\r\nSubject: a.\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LEProtocolText::dataBlockComplete(c.reply), c.complete);
    }
}

// Spaces before the digits are skipped; any other text first, or a number too large for an int,
// gives 0.
TEST(LEProtocolText, CodeIsTheNumberAtTheStartOnly)
{
    struct Case { const char* reply; int code; };
    const Case cases[] = {
        {"220 ready\r\n", 220},
        {"220-first of many\r\n", 220},
        {"  250 indented\r\n", 250},
        {"ready 220 250\r\n", 0},
        {"-ERR 250 not here\r\n", 0},
        {"", 0},
        {"99999999999999999999 x\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(LEProtocolText::replyCode(c.reply), c.code);
    }
}

// Tokens are split at runs of spaces and counted within the first line only, so an index past that
// line's end gives an empty string.
TEST(LEProtocolText, TokensOfTheFirstLine)
{
    EXPECT_EQ(LEProtocolText::token("* OK ready\r\n", 0), "*");
    EXPECT_EQ(LEProtocolText::token("* OK ready\r\n", 1), "OK");
    EXPECT_EQ(LEProtocolText::token("+OK\r\nmore\r\n", 0), "+OK");
    EXPECT_EQ(LEProtocolText::token("+OK\r\nmore\r\n", 1), "");
    // The two spaces here count as one gap, so index 1 is the status code.
    EXPECT_EQ(LEProtocolText::token("HTTP/1.0  404 Not Found\r\n", 1), "404");
}

// Only the names passed are looked at, and the first of them, in the order given, that holds a CR
// or LF is the one named.
TEST(LEProtocolText, LineBreakInAParameterIsNamed)
{
    LNMonitor m(1, nullptr, "m", MonitorFtp, 60);
    m.setParam("usrName", "anna");
    m.setParam("usrPassword", "pw\r\nDELE x");
    EXPECT_EQ(LEProtocolText::lineBreakFault(m, {"usrName", "usrPassword"}), "Parameter \"usrPassword\" holds a line break.");
    EXPECT_EQ(LEProtocolText::lineBreakFault(m, {"usrName"}), "");
    m.setParam("usrName", "a\nb");
    // Both parameters now hold a break; usrName comes first in the list, so it is named, and a
    // bare LF counts too.
    EXPECT_EQ(LEProtocolText::lineBreakFault(m, {"usrName", "usrPassword"}), "Parameter \"usrName\" holds a line break.");
}
