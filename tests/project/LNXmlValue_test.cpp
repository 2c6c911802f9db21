/*
 * Checks the value helpers that the XML readers and writers share: integer and boolean reading,
 * the x_ naming rule for scrambled values, and the length limit of scramble.
 */
#include "common/Cryptography.h"
#include "common/LCError.h"
#include "project/LNXmlValue.h"

#include <gtest/gtest.h>

TEST(LNXmlValue, IntegersAreSigned64BitCutToTheirLow32Bits)
{
    struct Case { const char* text; int value; };
    // A text of digits with one optional sign is read as a signed 64-bit number, and only its low
    // 32 bits are kept. 4294967301 is 2^32+5, so it reads as 5. 2147483648 wraps to -2147483648,
    // and 9223372036854775807 reads as -1. Anything else, including a number beyond 64 bits, reads
    // as -1.
    const Case cases[] = {
        {"0", 0}, {"42", 42}, {"-7", -7}, {"+7", 7}, {"007", 7},
        {"2147483647", 2147483647}, {"2147483648", -2147483647 - 1}, {"4294967296", 0}, {"4294967301", 5},
        {"-4294967295", 1}, {"9223372036854775807", -1}, {"-9223372036854775808", 0},
        // Not numbers: -1.
        {"", -1}, {"abc", -1}, {"12abc", -1}, {" 12", -1}, {"12 ", -1}, {"-", -1}, {"0x10", -1},
        {"9223372036854775808", -1}, {"99999999999999999999", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LNXmlValue::readInt(c.text), c.value) << '"' << c.text << '"';
    // parseInt returns an optional. That tells a real "-1" apart from a failed read, which readInt
    // also turns into -1.
    EXPECT_FALSE(LNXmlValue::parseInt("-1x"));
    EXPECT_EQ(LNXmlValue::parseInt("-1"), -1) << "a real -1 is a number";
}

TEST(LNXmlValue, BooleansAcceptWordsInAnyCaseAndNumbers)
{
    struct Case { const char* text; bool value; };
    // A number reads as true when its low 32 bits are not 0, so 4294967296 is false. Among words,
    // only "true" counts, in any letter case.
    const Case cases[] = {
        {"true", true}, {"TRUE", true}, {"True", true}, {"-1", true}, {"1", true}, {"2", true},
        {"false", false}, {"FALSE", false}, {"0", false}, {"yes", false}, {"", false}, {"t", false}, {"4294967296", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LNXmlValue::readBool(c.text), c.value) << '"' << c.text << '"';
}

TEST(LNXmlValue, OnlyNamesStartingWithXUnderscoreAreScrambled)
{
    EXPECT_TRUE(LNXmlValue::isScrambledName("x_passwd"));
    EXPECT_TRUE(LNXmlValue::isScrambledName("x_"));
    EXPECT_FALSE(LNXmlValue::isScrambledName("x"));
    EXPECT_FALSE(LNXmlValue::isScrambledName(""));
    EXPECT_FALSE(LNXmlValue::isScrambledName("X_passwd"));
    EXPECT_FALSE(LNXmlValue::isScrambledName("password"));
}

TEST(LNXmlValue, AValueTooLongToScrambleIsRefusedNotStoredEmpty)
{
    const ScramblerKey key;
    const std::string longest(kMaxStoredPassword, 'p');
    // A value of exactly kMaxStoredPassword bytes scrambles and unscrambles to itself.
    EXPECT_EQ(LNXmlValue::unscramble(key, LNXmlValue::scramble(key, longest, "it")), longest);
    try {
        // The third argument names the value in the refusal message.
        LNXmlValue::scramble(key, longest + "p", "Parameter \"x_note\"");
        FAIL() << "no refusal";
    } catch (const LCError& e) {
        // The message gives the limit as 506 bytes, one less than the length refused here.
        EXPECT_NE(e.message().find("Parameter \"x_note\" is longer than 506 bytes"), std::string::npos) << e.message();
    }
}
