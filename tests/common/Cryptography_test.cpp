/*
 * Tests Base64, SHA1 and the password scrambler built on both. The Base64 encoder and the SHA1 hex
 * digest are compared with the coreutils base64 and sha1sum commands through runCommand. Further
 * cases fix where decoding stops, how SHA1 behaves after result(), and the scrambler's round trip,
 * sizes, limits, fixed outputs for the built-in key, and environment overrides.
 */
#include "common/Cryptography.h"

#include "RunCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

// Hashes the whole string in one inputBytes call and returns the 40-digit lower-level hex digest
// that hexDigest builds.
std::string sha1Hex(const std::string& bytes)
{
    SHA1 sha;
    sha.inputBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return sha.hexDigest();
}

// Bytes of every value, 0x80 and above included, in a repeatable order.
std::string mixedBytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return s;
}

} // namespace

TEST(Base64AndSha1, AgreeWithCoreutilsOnTableOfLengths)
{
    // 0 to 3 cover every Base64 remainder; 55 and 56 straddle the point where SHA-1 padding plus
    // its 8-byte length no longer fit in one 64-byte block; 63, 64 and 65 sit around a block edge.
    const size_t lengths[] = {0, 1, 2, 3, 55, 56, 63, 64, 65, 1000000};
    for (size_t n : lengths) {
        SCOPED_TRACE(n);
        for (const std::string& input : {std::string(n, 'a'), mixedBytes(n)}) {
            // -w0 turns off line wrapping, so coreutils prints one unbroken line that can match
            // base64Encode directly.
            const CommandResult b64 = runCommand("base64 -w0", input);
            ASSERT_EQ(b64.status, 0);
            EXPECT_EQ(base64Encode(input), b64.output);
            EXPECT_EQ(base64Decode(b64.output), input);

            const CommandResult sum = runCommand("sha1sum", input);
            ASSERT_EQ(sum.status, 0);
            // sha1sum prints the digest followed by a marker for standard input, so only the first
            // 40 characters are compared.
            EXPECT_EQ(sha1Hex(input), sum.output.substr(0, 40));
        }
    }
}

TEST(Base64, DecodeStopsWhereTheTextStopsBeingBase64)
{
    struct Case { const char* name; std::string text; std::string bytes; };
    const Case cases[] = {
        {"four characters", "TWFu", "Man"},
        {"two characters", "TQ", "M"},
        {"one character gives nothing", "T", ""},
        {"padding ends it", "TQ==TWFu", "M"},
        {"line break ends it", "TWFu\r\nTWFu", "Man"},
        {"blank ends it", "TWFu TWFu", "Man"},
        {"starts with padding", "=TWFu", ""},
        {"starts outside the alphabet", "*TWFu", ""},
        {"letters beyond ASCII end it", "TWFu\xC3\xA9TWFu", "Man"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base64Decode(c.text), c.bytes);
    }
}

TEST(Sha1, ResultIsFixedAndLaterInputCorruptsIt)
{
    SHA1 sha;
    sha.input("abc", 3);
    std::uint32_t first[5], second[5];
    // Calling result twice must give the same words, so the first call must not disturb the stored
    // digest.
    ASSERT_TRUE(sha.result(first));
    ASSERT_TRUE(sha.result(second));
    EXPECT_EQ(0, memcmp(first, second, sizeof first));
    EXPECT_EQ(first[0], 0xA9993E36u);  // FIPS 180-1 "abc"

    // Zero bytes of input after result leave the digest readable, while one more byte makes result
    // fail until reset.
    sha.input("", 0);  // nothing at all: still fine
    EXPECT_TRUE(sha.result(second));
    sha.input("d", 1);
    EXPECT_FALSE(sha.result(second));

    sha.reset();
    sha.input("abc", 3);
    ASSERT_TRUE(sha.result(second));
    EXPECT_EQ(0, memcmp(first, second, sizeof first));
}

TEST(Scrambler, RoundTripsEveryLengthUpToTheLimit)
{
    const ScramblerKey key;
    // A fixed seed makes every run test the same passwords.
    std::mt19937 rng(42);
    for (size_t n = 1; n <= kMaxStoredPassword; ++n) {
        std::string pw(n, '\0');
        for (auto& c : pw)
            c = static_cast<char>(rng());  // zero bytes and bytes >= 0x80 included
        const std::string stored = encryptPassword(key, pw);
        // Stored text is the Base64 of n plus 3 bytes; for n = 1 that is 4 bytes, 4 * ((1 + 5) /
        // 3) = 8 characters.
        ASSERT_EQ(stored.size(), 4 * ((n + 3 + 2) / 3)) << n;
        ASSERT_EQ(decryptPassword(key, stored), pw) << n;
    }
}

TEST(Scrambler, EdgeCases)
{
    const ScramblerKey key;
    EXPECT_EQ(encryptPassword(key, ""), "");
    EXPECT_EQ(decryptPassword(key, ""), "");

    const std::string one = encryptPassword(key, "x");
    EXPECT_EQ(one.size(), 8u);
    // Four bytes leave one byte over a multiple of three, hence two padding characters.
    EXPECT_EQ(one.substr(6), "==");

    EXPECT_EQ(encryptPassword(key, std::string(kMaxStoredPassword + 1, 'p')), "");
    // Decoded stored text is the password plus 3 bytes, so 509 bytes means kMaxStoredPassword is
    // 506; one byte more makes encryptPassword return empty text.
    EXPECT_EQ(base64Decode(encryptPassword(key, std::string(kMaxStoredPassword, 'p'))).size(), 509u);

    // Fewer than four bytes cannot hold a password: three passes take one each.
    EXPECT_EQ(decryptPassword(key, base64Encode("abc")), "");
    // A plain-text value typed into the file unscrambles to other bytes, never an error.
    EXPECT_NE(decryptPassword(key, "secret12"), "secret12");
}

TEST(Scrambler, OversizedStoredTextIsRefusedNotOverrun)
{
    const ScramblerKey key;
    // Decoded input longer than kScrambleBuffer gives empty text instead of being unscrambled.
    EXPECT_EQ(decryptPassword(key, base64Encode(std::string(kScrambleBuffer + 1, 'z'))), "");
    EXPECT_EQ(decryptPassword(key, base64Encode(std::string(100000, 'z'))), "");
    // Exactly a full buffer is still unscrambled (to whatever it gives).
    EXPECT_EQ(decryptPassword(key, base64Encode(std::string(kScrambleBuffer, 'z'))).size(), kScrambleBuffer - 3);
}

TEST(Scrambler, KeyPositionOfTheTerminatorLeavesBytesAlone)
{
    // Position 32 takes the key's zero byte: the XOR leaves it unchanged and
    // the exchange step swaps it with byte 0. A single pass over 40 bytes
    // must still be undone exactly.
    const ScramblerKey key;
    // The output buffers are longer than the input because each pass adds a byte.
    unsigned char in[40], mid[48], out[48];
    for (int i = 0; i < 40; ++i)
        in[i] = static_cast<unsigned char>(i * 7);
    // len is read and written by both calls: scramble raises it from 40 to 41, and unscramble
    // lowers it back to 40.
    size_t len = 40;
    scramble(key, in, mid, len);
    ASSERT_EQ(len, 41u);
    unscramble(key, mid, out, len);
    ASSERT_EQ(len, 40u);
    EXPECT_EQ(0, memcmp(in, out, 40));
    // The test also expects unscramble to leave a zero byte just after the 40 restored bytes.
    EXPECT_EQ(out[40], 0);
}

TEST(Scrambler, GoldenVectorFreezesTheDefaults)
{
    // Files written by earlier versions hold these texts: the built-in key
    // and multipliers must keep reading them.
    const ScramblerKey key;
    EXPECT_EQ(decryptPassword(key, "GxGpWCSgVemv"), "secret");
    EXPECT_EQ(decryptPassword(key, "5bIPWosax0bQRb0vh8L+oMNY6rXWyb5Zap=="), "P\xC3\xA4ssw\xC3\xB6rd with blanks");
    // Encryption with the built-in key gives the same text on every call, so stored values can be
    // compared.
    EXPECT_EQ(encryptPassword(key, "secret"), "GxGpWCSgVemv");
}

TEST(Scrambler, EnvironmentOverridesKeyAndMultipliers)
{
    struct Case { const char* name; const char* key; const char* m1; bool changes; };
    const Case cases[] = {
        {"well-formed key", "abcdefghijklmnopqrstuvwxyz012345", nullptr, true},
        {"multiplier only", nullptr, "200", true},
        {"key too short is ignored", "abc", nullptr, false},
        {"capitals are ignored", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", nullptr, false},
        {"multiplier out of range is ignored", nullptr, "256", false},
    };
    const ScramblerKey builtIn;
    const std::string plain = "hunter2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The variables are set only around fromEnvironment and removed at once, so later cases
        // and tests see the built-in key.
        if (c.key) setenv("ORV_SCRAMBLER_KEY", c.key, 1);
        if (c.m1) setenv("ORV_SCRAMBLER_M1", c.m1, 1);
        const ScramblerKey k = ScramblerKey::fromEnvironment();
        unsetenv("ORV_SCRAMBLER_KEY");
        unsetenv("ORV_SCRAMBLER_M1");
        // Per the cases, the key must be 32 characters of lower-case letters and digits, and 256
        // is out of range for the multiplier while 200 is not; a rejected value keeps the built-in
        // one, so the text matches.
        EXPECT_EQ(encryptPassword(k, plain) != encryptPassword(builtIn, plain), c.changes);
        // Whether or not an override took effect, the chosen key must still undo its own
        // scrambling.
        EXPECT_EQ(decryptPassword(k, encryptPassword(k, plain)), plain);
    }
}
