// SCRAM-SHA-1 against the worked example of RFC 5802 section 5, and the
// server messages a login must refuse.
#include "actions/ScramSha1.h"

#include <gtest/gtest.h>

namespace {

// A fixed client nonce makes the client messages reproducible, so they match the worked example.
const char kNonce[] = "fyko+d2lbbFgONRv9qkxdawL";
// The server nonce starts with the client nonce and extends it, as a server-first message must.
const char kServerFirst[] = "r=fyko+d2lbbFgONRv9qkxdawL3rfcNHYJY1ZVvWVs7j,s=QSXCR+Q6sek8bf92,i=4096";

} // namespace

TEST(ScramSha1, RfcExample)
{
    // Passing a nonce fixes the value that the two-argument constructor otherwise generates fresh.
    ScramSha1 scram("user", "pencil", kNonce);
    EXPECT_EQ(scram.clientFirst(), "n,,n=user,r=fyko+d2lbbFgONRv9qkxdawL");
    std::string final;
    ASSERT_TRUE(scram.clientFinal(kServerFirst, final));
    EXPECT_EQ(final, "c=biws,r=fyko+d2lbbFgONRv9qkxdawL3rfcNHYJY1ZVvWVs7j,p=v0X8v3Bz2T0CJGbJQyF0X+HI4Ts=");
    // Only the matching v= signature is accepted; a wrong v= or an e= error is refused.
    EXPECT_TRUE(scram.verifyServer("v=rmF9pqV8S7suAoZWja4dJRkFsKQ="));
    EXPECT_FALSE(scram.verifyServer("v=AAAAAAAAAAAAAAAAAAAAAAAAAAA="));
    EXPECT_FALSE(scram.verifyServer("e=invalid-proof"));
}

TEST(ScramSha1, UserNameSpecialsAreEscaped)
{
    // = becomes =3D and , becomes =2C, so the user name cannot break the comma-separated fields.
    ScramSha1 scram("a=b,c", "x", "abc");
    EXPECT_EQ(scram.clientFirst(), "n,,n=a=3Db=2Cc,r=abc");
}

TEST(ScramSha1, RefusesBadServerFirst)
{
    struct Case { const char* name; const char* message; };
    const Case cases[] = {
        {"nonce not ours", "r=somebodyelse123,s=QSXCR+Q6sek8bf92,i=4096"},
        {"nonce not extended", "r=fyko+d2lbbFgONRv9qkxdawL,s=QSXCR+Q6sek8bf92,i=4096"},
        {"no salt", "r=fyko+d2lbbFgONRv9qkxdawLx,i=4096"},
        {"no count", "r=fyko+d2lbbFgONRv9qkxdawLx,s=QSXCR+Q6sek8bf92"},
        {"count zero", "r=fyko+d2lbbFgONRv9qkxdawLx,s=QSXCR+Q6sek8bf92,i=0"},
        {"count huge", "r=fyko+d2lbbFgONRv9qkxdawLx,s=QSXCR+Q6sek8bf92,i=99999999999"},
        {"count not a number", "r=fyko+d2lbbFgONRv9qkxdawLx,s=QSXCR+Q6sek8bf92,i=12a"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScramSha1 scram("user", "pencil", kNonce);
        std::string final;
        EXPECT_FALSE(scram.clientFinal(c.message, final));
        // After a refused server-first, even the signature that the valid exchange accepts must
        // fail.
        EXPECT_FALSE(scram.verifyServer("v=rmF9pqV8S7suAoZWja4dJRkFsKQ="));
    }
}

TEST(ScramSha1, FreshNonceEachLogin)
{
    const std::string a = ScramSha1("u", "p").clientFirst();
    const std::string b = ScramSha1("u", "p").clientFirst();
    EXPECT_NE(a, b);
    // Cuts the nonce out after r=. It must be at least 16 characters and contain no comma, which
    // would split the field.
    const std::string nonce = a.substr(a.find(",r=") + 3);
    EXPECT_GE(nonce.size(), 16u);
    EXPECT_EQ(nonce.find(','), std::string::npos);
}
